#pragma once

#include <xcb/xproto.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/value.h"
#include "platform/x11/desktop_model.h"
#include "platform/x11/layers.h"

namespace sf::platform::x11 {

// The managed windows on screen, front to back, desktop windows left out: the root's
// _NET_CLIENT_LIST_STACKING from top to bottom (a window listed twice at its top-most place),
// keeping the viewable windows that are not _NET_WM_STATE_HIDDEN. Each entry is a dictionary with
// the owner's _NET_WM_PID (absent when the window has none), the layer, and the bounds: the frame
// the user sees (the client area grown by its border and _NET_FRAME_EXTENTS), with the origin at
// the primary monitor's top-left corner.
//
// The list is kept between queries and built again only as far as the model changed: when only
// windows moved, only the entries of the windows inside them are made again. On a quiet desktop
// a query costs a reference count.
class WindowListCache {
 public:
  Value windowList(const DesktopModel& model);

  // The same list, each entry with its WM_CLASS class under windowClassKey (null when the
  // window has none): a copy, made at each call, for a person to read.
  Value describedWindowList(const DesktopModel& model);

  // Forgets what was built: the next query builds from nothing (a new model, say).
  void clear();

 private:
  // A window inside which an entry's client is (the client itself included), with the entry's
  // place in the list.
  struct Around {
    xcb_window_t window;
    std::uint32_t entry;
    friend auto operator<=>(const Around&, const Around&) = default;
  };

  void rebuild(const DesktopModel& model);
  bool replaceMoved(const DesktopModel& model, const std::vector<xcb_window_t>& placed);

  std::optional<std::uint64_t> windows_;
  std::uint64_t screens_ = 0;
  std::uint64_t placements_ = 0;
  std::vector<xcb_window_t> clients_;  // the client of each entry, in the list's order
  std::vector<Around> around_;         // sorted, so a moved window finds its entries at once
  Value list_;
};

}  // namespace sf::platform::x11
