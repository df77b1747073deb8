#pragma once

#include <cstdint>

#include "platform/value.h"
#include "platform/x11/snapshot.h"

namespace sf::platform::x11 {

// Window levels given to windows that float above ordinary ones: the levels of the same kinds
// of window on macOS, whose window server the follower was written for.
inline constexpr std::int64_t normalLayer = 0;
inline constexpr std::int64_t aboveLayer = 3;          // _NET_WM_STATE_ABOVE (floating)
inline constexpr std::int64_t dockLayer = 20;          // _NET_WM_WINDOW_TYPE_DOCK
inline constexpr std::int64_t notificationLayer = 25;  // _NET_WM_WINDOW_TYPE_NOTIFICATION
inline constexpr std::int64_t menuLayer = 101;         // (DROPDOWN_/POPUP_)MENU
inline constexpr std::int64_t tooltipLayer = 200;      // _NET_WM_WINDOW_TYPE_TOOLTIP

// The managed windows on screen, front to back, desktop windows left out: the root's
// _NET_CLIENT_LIST_STACKING from top to bottom, keeping the viewable windows that are not
// _NET_WM_STATE_HIDDEN. Each entry is a dictionary with the owner's _NET_WM_PID (absent when
// the window has none), the layer, and the bounds: the frame the user sees (the client area
// grown by its border and _NET_FRAME_EXTENTS), with the origin at the primary monitor's
// top-left corner. Nothing when the list cannot be had.
Value windowList(const Snapshot& snapshot);

}  // namespace sf::platform::x11
