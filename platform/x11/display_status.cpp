#include "platform/x11/display_status.h"

#include <xcb/xcb.h>

#include "platform/x11/connection_attempt.h"

namespace sf::platform::x11 {

namespace {

std::string milliseconds(std::chrono::milliseconds duration) {
  return std::to_string(duration.count()) + " ms";
}

}  // namespace

std::string whyUnusable(const Connection& connection) {
  if (connection.health() == Connection::Health::late) {
    return notAnswering();
  }
  switch (xcb_connection_has_error(connection.get())) {
    case 0:
      return "the X server answered, but has no such screen or left the window-manager atoms "
             "unnamed";
    case XCB_CONN_ERROR:
      return "no X server answers there (nothing listens, or it refused or closed the "
             "connection)";
    case XCB_CONN_CLOSED_PARSE_ERR:
      return "that is no display name (host:number or :number, then .screen if needed)";
    case XCB_CONN_CLOSED_INVALID_SCREEN:
      return "the X server has no screen of that number";
    case XCB_CONN_CLOSED_MEM_INSUFFICIENT:
      return "there was not enough memory to connect";
    default:
      return "the X client library closed the connection (error " +
             std::to_string(xcb_connection_has_error(connection.get())) + ")";
  }
}

std::string notAnswering() {
  return "the X server took the connection but did not answer in time (stopped, or busy)";
}

std::string setUpUnfinished() {
  // Built from the constant the wait itself uses: 250 gives "250 ms".
  return "the X server took the connection but did not finish its set-up within " +
         milliseconds(ConnectionAttempt::handOverWait);
}

}  // namespace sf::platform::x11
