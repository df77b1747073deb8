#pragma once

#include <xcb/randr.h>

#include <optional>
#include <vector>

#include "platform/rect.h"
#include "platform/x11/connection.h"
#include "platform/x11/reply.h"

namespace sf::platform::x11 {

// The active RandR monitors, in root-window coordinates (top-left, y down), the primary one
// first (the one flagged primary, else the first reported), the others in the server's order.
// Requested within a caller's batch and read after its round trip.
class MonitorsRequest {
 public:
  explicit MonitorsRequest(Connection& connection);
  // Call after the batch's round trip. Empty when RandR has no monitors to give.
  std::vector<Rect> monitors();

 private:
  Connection& connection_;
  std::optional<xcb_randr_get_monitors_cookie_t> cookie_;
};

// The monitors read from a reply, checked against the reply's length.
std::vector<Rect> monitorsFromReply(const xcb_randr_get_monitors_reply_t& reply);

}  // namespace sf::platform::x11
