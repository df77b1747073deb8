#pragma once

#include <vector>

#include "platform/services.h"
#include "platform/x11/desktop_read.h"

namespace sf::platform::x11 {

// The RandR monitors, the primary one first, or the root window alone when RandR has none;
// in bottom-left space (origin at the primary monitor's bottom-left corner, y up). The
// visible frame is the monitor less what the current desktop's _NET_WORKAREA leaves out.
std::vector<Screen> screens(const DesktopRead& read);

}  // namespace sf::platform::x11
