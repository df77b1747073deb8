#include "platform/x11/properties/property_decoders.h"

#include <algorithm>
#include <unordered_set>

#include "platform/x11/layers.h"
#include "platform/x11/properties/property_values.h"

namespace sf::platform::x11 {

std::optional<std::string_view> decodeClassName(const xcb_get_property_reply_t* reply) {
  const auto name = wholeWmClassName(reply);
  if (name && name->size() <= maxClassBytes) {
    return name;
  }
  return std::nullopt;
}

std::optional<std::uint32_t> decodePid(const xcb_get_property_reply_t* reply) {
  return firstValue32(reply, XCB_ATOM_CARDINAL);
}

std::optional<std::int16_t> decodeTypeLayer(const xcb_ewmh_connection_t& atoms,
                                            const xcb_get_property_reply_t* reply) {
  const struct {
    xcb_atom_t type;
    std::optional<std::int16_t> layer;
  } known[] = {
      {atoms._NET_WM_WINDOW_TYPE_DESKTOP, std::nullopt},
      {atoms._NET_WM_WINDOW_TYPE_DOCK, dockLayer},
      {atoms._NET_WM_WINDOW_TYPE_NOTIFICATION, notificationLayer},
      {atoms._NET_WM_WINDOW_TYPE_MENU, menuLayer},
      {atoms._NET_WM_WINDOW_TYPE_DROPDOWN_MENU, menuLayer},
      {atoms._NET_WM_WINDOW_TYPE_POPUP_MENU, menuLayer},
      {atoms._NET_WM_WINDOW_TYPE_TOOLTIP, tooltipLayer},
      {atoms._NET_WM_WINDOW_TYPE_NORMAL, normalLayer},
      {atoms._NET_WM_WINDOW_TYPE_DIALOG, normalLayer},
      {atoms._NET_WM_WINDOW_TYPE_UTILITY, normalLayer},
      {atoms._NET_WM_WINDOW_TYPE_TOOLBAR, normalLayer},
      {atoms._NET_WM_WINDOW_TYPE_SPLASH, normalLayer},
  };
  const Values32 types = values32(reply, XCB_ATOM_ATOM);
  for (std::size_t i = 0; i < types.size(); ++i) {
    for (const auto& k : known) {
      if (k.type == types[i]) {
        return k.layer;
      }
    }
  }
  return normalLayer;
}

WindowState decodeState(const xcb_ewmh_connection_t& atoms, const xcb_get_property_reply_t* reply) {
  const Values32 state = values32(reply, XCB_ATOM_ATOM);
  return WindowState{state.contains(atoms._NET_WM_STATE_HIDDEN),
                     state.contains(atoms._NET_WM_STATE_ABOVE)};
}

std::array<std::uint16_t, 4> decodeFrameExtents(const xcb_get_property_reply_t* reply) {
  const Values32 listed = values32(reply, XCB_ATOM_CARDINAL);
  if (listed.size() != 4) {
    return {0, 0, 0, 0};
  }
  std::array<std::uint16_t, 4> extents{};
  for (std::size_t i = 0; i < extents.size(); ++i) {
    // One extent out of range voids all four: 0, 0, 40000, 0 gives zeros, though 40000 would fit
    // in 16 bits. The bound also keeps the cast below from losing bits.
    if (listed[i] > maxFrameExtent) {
      return {0, 0, 0, 0};
    }
    extents[i] = static_cast<std::uint16_t>(listed[i]);
  }
  return extents;
}

std::vector<xcb_window_t> decodeWindowList(const xcb_get_property_reply_t* reply, bool keepLast) {
  const Values32 values = values32(reply, XCB_ATOM_WINDOW);
  std::vector<xcb_window_t> windows;
  windows.reserve(values.size());
  std::unordered_set<xcb_window_t> seen;
  seen.reserve(values.size());
  for (std::size_t n = 0; n < values.size(); ++n) {
    // Walking from the end makes the first sight of a window its last place. A B A C is gathered
    // as C A B and turned round below to B A C; without keepLast it gives A B C.
    const std::size_t i = keepLast ? values.size() - 1 - n : n;
    if (seen.insert(values[i]).second) {
      windows.push_back(values[i]);
    }
  }
  if (keepLast) {
    std::reverse(windows.begin(), windows.end());
  }
  return windows;
}

std::optional<xcb_window_t> decodeWindow(const xcb_get_property_reply_t* reply) {
  return firstValue32(reply, XCB_ATOM_WINDOW);
}

std::optional<std::uint32_t> decodeCardinal(const xcb_get_property_reply_t* reply) {
  return firstValue32(reply, XCB_ATOM_CARDINAL);
}

std::vector<std::uint32_t> decodeCardinals(const xcb_get_property_reply_t* reply) {
  const Values32 values = values32(reply, XCB_ATOM_CARDINAL);
  std::vector<std::uint32_t> cardinals(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    cardinals[i] = values[i];
  }
  return cardinals;
}

}  // namespace sf::platform::x11
