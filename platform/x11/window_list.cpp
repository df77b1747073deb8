/*
 * Builds the window list from a look already taken. It walks read.shown in order, skips windows
 * that do not count, and joins two sources for the rest: geometry and state from the look's
 * details, process id and class from the reader's listing.
 */
#include "platform/x11/window_list.h"

#include <string>

namespace sf::platform::x11 {

namespace {

// The frame the user sees: the client area grown by its border and _NET_FRAME_EXTENTS, from the
// primary monitor's top-left corner.
Rect frame(const WindowDetails& w, const Rect& primary) {
  const auto [left, right, top, bottom] = w.extents;
  const double border = w.border;
  // The position read is the client area's, inside the window's own border.
  const double x = static_cast<double>(w.x) - border - left;
  const double y = static_cast<double>(w.y) - border - top;
  // Both borders and both extents count: a client 800 wide with border 1 and extents of 4 left and
  // right gives 810.
  return {x - primary.x, y - primary.y, static_cast<double>(w.width) + 2 * border + left + right,
          static_cast<double>(w.height) + 2 * border + top + bottom};
}

Value bounds(const Rect& r) {
  return Value::Dictionary{{"X", r.x}, {"Y", r.y}, {"Width", r.width}, {"Height", r.height}};
}

}  // namespace

Value windowList(const DesktopRead& read, const DesktopReader& reader, bool described) {
  const Rect primary = read.monitors.empty() ? Rect{} : read.monitors.front();
  Value::Array entries;
  for (const xcb_window_t id : read.shown) {
    // Each shown id needs a non-null entry in details: at() throws for an id it lacks.
    const WindowDetails& w = *read.details.at(id);
    if (!w.viewable || w.state.hidden || !w.typeLayer) {
      continue;
    }
    // The above state lifts only a window of the normal layer; other types keep their own.
    const std::int64_t layer =
        *w.typeLayer == normalLayer && w.state.above ? aboveLayer : *w.typeLayer;
    const Listing* listing = reader.listing(id);
    Value::Dictionary members;
    members.emplace(windowLayerKey, Value(layer));
    members.emplace(windowBoundsKey, bounds(frame(w, primary)));
    if (listing != nullptr && listing->pid) {
      members.emplace(windowOwnerPidKey, Value(std::int64_t{*listing->pid}));
    }
    // The class key is written even when null, unlike the pid, so a reader can tell a window
    // without a class from a desktop that names none.
    if (described) {
      members.emplace(windowClassKey, listing != nullptr && listing->className
                                          ? Value(*listing->className)
                                          : Value());
    }
    entries.emplace_back(std::move(members));
  }
  return Value(std::move(entries));
}

}  // namespace sf::platform::x11
