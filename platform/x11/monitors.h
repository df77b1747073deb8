#pragma once

#include <xcb/randr.h>

#include <vector>

#include "platform/rect.h"

namespace sf::platform::x11 {

// The active RandR monitors read from a GetMonitors reply, checked against the reply's length,
// in root-window coordinates (top-left, y down): the primary one first (the one flagged
// primary, else the first reported), the others in the server's order.
std::vector<Rect> monitorsFromReply(const xcb_randr_get_monitors_reply_t& reply);

}  // namespace sf::platform::x11
