// The decoders of X11 property replies. Input: a byte choosing the decoder (modulo 10: class,
// pid, active window, current desktop, work areas, client list, stacking list, window type,
// window state, frame extents); a byte choosing the reply's type (modulo 5: STRING, CARDINAL,
// WINDOW, ATOM, another); a byte for its format (below 0xF0: 0, 8, 16 or 32 by its value modulo
// 4; from 0xF0 on: the byte itself); two bytes of bytes_after; a byte whose low bit says
// whether value_len is the count the value holds (0) or the next four bytes (1); then the
// value. The reply is laid out as the server sends it, padded to four bytes, its length field
// true; value_len and bytes_after may lie. Each decoder's result is compared with the rule it
// follows, written here from the protocol: a reply counts only when it is of the type and
// format asked for and holds the values it claims.

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/checks.h"
#include "platform/x11/layers.h"
#include "platform/x11/properties/property_decoders.h"
#include "testing/property_reply.h"

namespace sf::fuzz {

namespace {

using namespace platform::x11;

// Atoms of a server of this check's own, small numbers so that values hit them often.
constexpr xcb_atom_t desktopType = 100, dockType = 101, notificationType = 102, menuType = 103,
                     dropdownType = 104, popupType = 105, tooltipType = 106, normalType = 107,
                     dialogType = 108, utilityType = 109, toolbarType = 110, splashType = 111,
                     hiddenState = 120, aboveState = 121;

xcb_ewmh_connection_t atoms() {
  xcb_ewmh_connection_t a{};
  a._NET_WM_WINDOW_TYPE_DESKTOP = desktopType;
  a._NET_WM_WINDOW_TYPE_DOCK = dockType;
  a._NET_WM_WINDOW_TYPE_NOTIFICATION = notificationType;
  a._NET_WM_WINDOW_TYPE_MENU = menuType;
  a._NET_WM_WINDOW_TYPE_DROPDOWN_MENU = dropdownType;
  a._NET_WM_WINDOW_TYPE_POPUP_MENU = popupType;
  a._NET_WM_WINDOW_TYPE_TOOLTIP = tooltipType;
  a._NET_WM_WINDOW_TYPE_NORMAL = normalType;
  a._NET_WM_WINDOW_TYPE_DIALOG = dialogType;
  a._NET_WM_WINDOW_TYPE_UTILITY = utilityType;
  a._NET_WM_WINDOW_TYPE_TOOLBAR = toolbarType;
  a._NET_WM_WINDOW_TYPE_SPLASH = splashType;
  a._NET_WM_STATE_HIDDEN = hiddenState;
  a._NET_WM_STATE_ABOVE = aboveState;
  return a;
}

// The reply as the check built it.
struct Input {
  xcb_atom_t type;
  std::uint8_t format;
  std::uint32_t bytesAfter;
  std::uint32_t valueLength;
  std::string received;  // the value padded to four bytes, as the server sends it
};

// The bytes of the values the reply claims, when it is of this type and format and they all
// arrived.
std::optional<std::string_view> held(const Input& in, xcb_atom_t type, std::uint8_t format) {
  if (in.type != type || in.format != format) {
    return std::nullopt;
  }
  const std::uint64_t claimed = std::uint64_t{in.valueLength} * (format / 8);
  if (claimed > in.received.size()) {
    return std::nullopt;
  }
  return std::string_view(in.received).substr(0, static_cast<std::size_t>(claimed));
}

std::vector<std::uint32_t> words(const Input& in, xcb_atom_t type) {
  std::vector<std::uint32_t> values;
  if (const auto bytes = held(in, type, 32)) {
    for (std::size_t at = 0; at + 4 <= bytes->size(); at += 4) {
      std::uint32_t v;
      std::memcpy(&v, bytes->data() + at, 4);
      values.push_back(v);
    }
  }
  return values;
}

std::optional<std::uint32_t> first(const Input& in, xcb_atom_t type) {
  const auto values = words(in, type);
  return values.empty() ? std::nullopt : std::optional<std::uint32_t>(values[0]);
}

// WM_CLASS is "instance\0class\0": the class runs from the first NUL to the next or to the end,
// and only a NUL proves it whole when the property goes on beyond what was read.
std::optional<std::string> className(const Input& in) {
  const auto bytes = held(in, XCB_ATOM_STRING, 8);
  const std::size_t instanceEnd = bytes ? bytes->find('\0') : std::string_view::npos;
  if (instanceEnd == std::string_view::npos) {
    return std::nullopt;
  }
  const std::string_view rest = bytes->substr(instanceEnd + 1);
  const std::size_t end = rest.find('\0');
  if ((end == std::string_view::npos && in.bytesAfter > 0) ||
      std::min(end, rest.size()) > maxClassBytes) {
    return std::nullopt;
  }
  return std::string(rest.substr(0, end));
}

std::vector<xcb_window_t> eachOnce(std::vector<std::uint32_t> values, bool keepLast) {
  if (keepLast) {
    std::reverse(values.begin(), values.end());
  }
  std::vector<xcb_window_t> once;
  for (const auto v : values) {
    if (std::find(once.begin(), once.end(), v) == once.end()) {
      once.push_back(v);
    }
  }
  if (keepLast) {
    std::reverse(once.begin(), once.end());
  }
  return once;
}

std::optional<std::int16_t> layer(const Input& in) {
  const struct {
    xcb_atom_t type;
    std::optional<std::int16_t> layer;
  } known[] = {{desktopType, std::nullopt},
               {dockType, dockLayer},
               {notificationType, notificationLayer},
               {menuType, menuLayer},
               {dropdownType, menuLayer},
               {popupType, menuLayer},
               {tooltipType, tooltipLayer},
               {normalType, normalLayer},
               {dialogType, normalLayer},
               {utilityType, normalLayer},
               {toolbarType, normalLayer},
               {splashType, normalLayer}};
  for (const auto type : words(in, XCB_ATOM_ATOM)) {
    for (const auto& k : known) {
      if (k.type == type) {
        return k.layer;
      }
    }
  }
  return normalLayer;
}

std::array<std::uint16_t, 4> extents(const Input& in) {
  const auto values = words(in, XCB_ATOM_CARDINAL);
  if (values.size() != 4 || std::any_of(values.begin(), values.end(),
                                        [](std::uint32_t v) { return v > maxFrameExtent; })) {
    return {0, 0, 0, 0};
  }
  return {static_cast<std::uint16_t>(values[0]), static_cast<std::uint16_t>(values[1]),
          static_cast<std::uint16_t>(values[2]), static_cast<std::uint16_t>(values[3])};
}

}  // namespace

void checkPropertyDecoders(const std::uint8_t* data, std::size_t size) {
  Bytes input(data, size);
  const std::uint8_t decoder = input.take() % 10;
  constexpr xcb_atom_t types[] = {XCB_ATOM_STRING, XCB_ATOM_CARDINAL, XCB_ATOM_WINDOW,
                                  XCB_ATOM_ATOM, 999};
  const xcb_atom_t type = types[input.take() % std::size(types)];
  const std::uint8_t formatByte = input.take();
  constexpr std::uint8_t formats[] = {0, 8, 16, 32};
  const std::uint8_t format = formatByte < 0xf0 ? formats[formatByte % 4] : formatByte;
  const std::uint32_t bytesAfter = input.takeRaw<std::uint16_t>();
  const bool lies = (input.take() & 1) != 0;
  const std::optional<std::uint32_t> claimed =
      lies ? std::optional<std::uint32_t>(input.takeRaw<std::uint32_t>()) : std::nullopt;
  const std::string value = input.rest();

  const test::PropertyReply built(type, format, value, bytesAfter, claimed);
  const xcb_get_property_reply_t* reply = built.get();
  Input in{type, format, bytesAfter, reply->value_len, value};
  in.received.resize((value.size() + 3) / 4 * 4, '\0');
  const auto a = atoms();

  switch (decoder) {
    case 0: {
      const auto decoded = decodeClassName(reply);
      require((decoded ? std::optional<std::string>(*decoded) : std::nullopt) == className(in),
              "WM_CLASS's class is its second string, read whole and not too long");
      break;
    }
    case 1:
      require(decodePid(reply) == first(in, XCB_ATOM_CARDINAL), "the pid is the first CARDINAL");
      break;
    case 2:
      require(decodeWindow(reply) == first(in, XCB_ATOM_WINDOW), "a window is the first WINDOW");
      break;
    case 3:
      require(decodeCardinal(reply) == first(in, XCB_ATOM_CARDINAL),
              "a number is the first CARDINAL");
      break;
    case 4:
      require(decodeCardinals(reply) == words(in, XCB_ATOM_CARDINAL),
              "the work areas are every CARDINAL");
      break;
    case 5:
    case 6: {
      const bool keepLast = decoder == 6;
      require(decodeWindowList(reply, keepLast) == eachOnce(words(in, XCB_ATOM_WINDOW), keepLast),
              "a list holds each WINDOW once, at its first place or its last");
      break;
    }
    case 7:
      require(decodeTypeLayer(a, reply) == layer(in), "the first known type gives the layer");
      break;
    case 8: {
      const auto atomsListed = words(in, XCB_ATOM_ATOM);
      const auto has = [&](xcb_atom_t atom) {
        return std::find(atomsListed.begin(), atomsListed.end(), atom) != atomsListed.end();
      };
      require(decodeState(a, reply) == WindowState{has(hiddenState), has(aboveState)},
              "the state says whether HIDDEN and ABOVE are among its ATOMs");
      break;
    }
    default:
      require(decodeFrameExtents(reply) == extents(in),
              "frame extents are four CARDINALs of at most the largest extent, else none");
      break;
  }
}

}  // namespace sf::fuzz
