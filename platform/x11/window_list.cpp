#include "platform/x11/window_list.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "platform/services.h"
#include "platform/x11/properties.h"

namespace sf::platform::x11 {

namespace {

// The largest frame extent taken as meant; a larger one is read as no extents at all.
constexpr std::uint32_t maxFrameExtent = 32767;

// The layer of a window, or nothing for a desktop window. The first type the window lists
// that is known here decides (EWMH lists them in order of preference).
std::optional<std::int64_t> layer(const xcb_ewmh_connection_t& atoms, const WindowReplies& w,
                                  const Values32& state) {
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
  const Values32 types = values32(w.type.get(), XCB_ATOM_ATOM);
  for (std::size_t i = 0; i < types.size(); ++i) {
    const auto match = std::find_if(std::begin(known), std::end(known),
                                    [&](const auto& k) { return k.type == types[i]; });
    if (match != std::end(known)) {
      byType = match->layer;
      break;
    }
  }
  if (byType && *byType == normalLayer && state.contains(atoms._NET_WM_STATE_ABOVE)) {
    return aboveLayer;
  }
  return byType;
}

Value bounds(const WindowReplies& w, const Rect& primary) {
  // Left, right, top, bottom.
  std::array<double, 4> extents{0, 0, 0, 0};
  const Values32 listed = values32(w.extents.get(), XCB_ATOM_CARDINAL);
  if (listed.size() == 4 && listed[0] <= maxFrameExtent && listed[1] <= maxFrameExtent &&
      listed[2] <= maxFrameExtent && listed[3] <= maxFrameExtent) {
    extents = {static_cast<double>(listed[0]), static_cast<double>(listed[1]),
               static_cast<double>(listed[2]), static_cast<double>(listed[3])};
  }
  const auto [left, right, top, bottom] = extents;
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

Value windowList(const Snapshot& snapshot) {
  if (snapshot.stackingList() == nullptr) {
    return {};
  }
  const auto& atoms = snapshot.atoms();
  const Rect primary = snapshot.monitors().empty() ? Rect{} : snapshot.monitors().front();
  // The property lists the windows bottom to top.
  const Values32 stacking = values32(snapshot.stackingList(), XCB_ATOM_WINDOW);
  Value::Array entries;
  entries.reserve(stacking.size());
  for (std::size_t i = stacking.size(); i-- > 0;) {
    const WindowReplies* w = snapshot.window(stacking[i]);
    // A window that went away since the list was read has no attributes or geometry.
    if (w == nullptr || !w->attributes || !w->geometry || !w->origin ||
        w->attributes->map_state != XCB_MAP_STATE_VIEWABLE) {
      continue;
    }
    const Values32 state = values32(w->state.get(), XCB_ATOM_ATOM);
    if (state.contains(atoms._NET_WM_STATE_HIDDEN)) {
      continue;
    }
    const auto windowLayer = layer(atoms, *w, state);
    if (!windowLayer) {
      continue;
    }
    Value::Dictionary entry;
    entry.emplace(windowLayerKey, Value(*windowLayer));
    entry.emplace(windowBoundsKey, bounds(*w, primary));
    if (const auto pid = firstValue32(w->pid.get(), XCB_ATOM_CARDINAL)) {
      entry.emplace(windowOwnerPidKey, Value(std::int64_t{*pid}));
    }
    // Built in place: GCC 12 misreads a moved temporary Value as uninitialized at -O2.
    entries.emplace_back(std::move(entry));
  }
  return entries;
}

}  // namespace sf::platform::x11
