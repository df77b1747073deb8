#pragma once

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
Value windowList(const DesktopModel& model);

}  // namespace sf::platform::x11
