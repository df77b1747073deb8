#include "platform/x11/window_list.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/services.h"
#include "platform/x11/monitors.h"
#include "platform/x11/properties.h"
#include "platform/x11/reply.h"

namespace sf::platform::x11 {

namespace {

// The largest frame extent taken as meant; a larger one is read as no extents at all.
constexpr std::uint32_t maxFrameExtent = 32767;

struct WindowRequests {
  xcb_get_window_attributes_cookie_t attributes;
  xcb_get_geometry_cookie_t geometry;
  xcb_translate_coordinates_cookie_t origin;
  xcb_get_property_cookie_t pid;
  xcb_get_property_cookie_t type;
  xcb_get_property_cookie_t state;
  xcb_get_property_cookie_t extents;
};

struct WindowReplies {
  Reply<xcb_get_window_attributes_reply_t> attributes;
  Reply<xcb_get_geometry_reply_t> geometry;
  Reply<xcb_translate_coordinates_reply_t> origin;
  Reply<xcb_get_property_reply_t> pid;
  Reply<xcb_get_property_reply_t> type;
  Reply<xcb_get_property_reply_t> state;
  Reply<xcb_get_property_reply_t> extents;
};

WindowRequests request(Connection& connection, xcb_window_t window) {
  xcb_connection_t* c = connection.get();
  const auto& atoms = connection.atoms();
  return {
      xcb_get_window_attributes(c, window),
      xcb_get_geometry(c, window),
      xcb_translate_coordinates(c, window, connection.root(), 0, 0),
      requestProperty(c, window, atoms._NET_WM_PID, XCB_ATOM_CARDINAL, 1),
      requestProperty(c, window, atoms._NET_WM_WINDOW_TYPE, XCB_ATOM_ATOM, 64),
      requestProperty(c, window, atoms._NET_WM_STATE, XCB_ATOM_ATOM, 64),
      requestProperty(c, window, atoms._NET_FRAME_EXTENTS, XCB_ATOM_CARDINAL, 4),
  };
}

WindowReplies collect(Connection& connection, const WindowRequests& r) {
  xcb_connection_t* c = connection.get();
  return {
      takeReply(xcb_get_window_attributes_reply(c, r.attributes, nullptr)),
      takeReply(xcb_get_geometry_reply(c, r.geometry, nullptr)),
      takeReply(xcb_translate_coordinates_reply(c, r.origin, nullptr)),
      takeReply(xcb_get_property_reply(c, r.pid, nullptr)),
      takeReply(xcb_get_property_reply(c, r.type, nullptr)),
      takeReply(xcb_get_property_reply(c, r.state, nullptr)),
      takeReply(xcb_get_property_reply(c, r.extents, nullptr)),
  };
}

bool contains(const std::vector<std::uint32_t>& atoms, xcb_atom_t atom) {
  return std::find(atoms.begin(), atoms.end(), atom) != atoms.end();
}

// The layer of a window, or nothing for a desktop window. The first type the window lists
// that is known here decides (EWMH lists them in order of preference).
std::optional<std::int64_t> layer(const xcb_ewmh_connection_t& atoms, const WindowReplies& w) {
  const struct {
    xcb_atom_t type;
    std::optional<std::int64_t> layer;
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
  std::optional<std::int64_t> byType = normalLayer;
  for (const xcb_atom_t type : values32(w.type.get(), XCB_ATOM_ATOM)) {
    const auto match = std::find_if(std::begin(known), std::end(known),
                                    [&](const auto& k) { return k.type == type; });
    if (match != std::end(known)) {
      byType = match->layer;
      break;
    }
  }
  if (byType && *byType == normalLayer &&
      contains(values32(w.state.get(), XCB_ATOM_ATOM), atoms._NET_WM_STATE_ABOVE)) {
    return aboveLayer;
  }
  return byType;
}

Value bounds(const WindowReplies& w, const Rect& primary) {
  auto extents = values32(w.extents.get(), XCB_ATOM_CARDINAL);
  if (extents.size() != 4 || std::any_of(extents.begin(), extents.end(),
                                         [](std::uint32_t e) { return e > maxFrameExtent; })) {
    extents = {0, 0, 0, 0};
  }
  const double left = extents[0], right = extents[1], top = extents[2], bottom = extents[3];
  const double border = w.geometry->border_width;
  // The origin reported is the client area's, inside the window's own border.
  const double x = static_cast<double>(w.origin->dst_x) - border - left;
  const double y = static_cast<double>(w.origin->dst_y) - border - top;
  return Value::Dictionary{
      {"X", x - primary.x},
      {"Y", y - primary.y},
      {"Width", static_cast<double>(w.geometry->width) + 2 * border + left + right},
      {"Height", static_cast<double>(w.geometry->height) + 2 * border + top + bottom},
  };
}

}  // namespace

Value windowList(Connection& connection) {
  const auto& atoms = connection.atoms();
  const auto stackingCookie =
      requestProperty(connection.get(), connection.root(), atoms._NET_CLIENT_LIST_STACKING,
                      XCB_ATOM_WINDOW, maxListedWindows);
  MonitorsRequest monitorsRequest(connection);
  if (!connection.roundTrip()) {
    return {};
  }
  const auto stackingReply =
      takeReply(xcb_get_property_reply(connection.get(), stackingCookie, nullptr));
  const auto monitors = monitorsRequest.monitors();
  if (!stackingReply) {
    return {};
  }
  // The property lists the windows bottom to top.
  auto windows = values32(stackingReply.get(), XCB_ATOM_WINDOW);
  std::reverse(windows.begin(), windows.end());
  const Rect primary = monitors.empty() ? Rect{} : monitors.front();

  std::vector<WindowRequests> requests;
  requests.reserve(windows.size());
  for (const xcb_window_t window : windows) {
    requests.push_back(request(connection, window));
  }
  if (!connection.roundTrip()) {
    return {};
  }

  Value::Array entries;
  for (const auto& r : requests) {
    const WindowReplies w = collect(connection, r);
    // A window that went away since the list was read has no attributes or geometry.
    if (!w.attributes || !w.geometry || !w.origin ||
        w.attributes->map_state != XCB_MAP_STATE_VIEWABLE ||
        contains(values32(w.state.get(), XCB_ATOM_ATOM), atoms._NET_WM_STATE_HIDDEN)) {
      continue;
    }
    const auto windowLayer = layer(atoms, w);
    if (!windowLayer) {
      continue;
    }
    Value::Dictionary entry;
    entry.emplace(windowLayerKey, Value(*windowLayer));
    entry.emplace(windowBoundsKey, bounds(w, primary));
    if (const auto pid = firstValue32(w.pid.get(), XCB_ATOM_CARDINAL)) {
      entry.emplace(std::string(windowOwnerPidKey), Value(std::int64_t{*pid}));
    }
    // Built in place: GCC 12 misreads a moved temporary Value as uninitialized at -O2.
    entries.emplace_back(std::move(entry));
  }
  return entries;
}

}  // namespace sf::platform::x11
