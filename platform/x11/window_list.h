#pragma once

#include "platform/value.h"
#include "platform/x11/desktop_read.h"
#include "platform/x11/layers.h"

namespace sf::platform::x11 {

// The windows a look read whole that are on screen, front to back, desktop windows left out:
// the root's _NET_CLIENT_LIST_STACKING from top to bottom (a window listed twice at its
// top-most place), keeping the viewable windows that are not _NET_WM_STATE_HIDDEN. Each entry
// is a dictionary with the owner's _NET_WM_PID (absent when the window has none), the layer,
// and the bounds: the frame the user sees (the client area grown by its border and
// _NET_FRAME_EXTENTS), with the origin at the primary monitor's top-left corner. `described`:
// each entry also has its WM_CLASS class under windowClassKey (null when the window has none).
Value windowList(const DesktopRead& read, const DesktopReader& reader, bool described);

}  // namespace sf::platform::x11
