#pragma once

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <chrono>
#include <memory>

namespace sf::platform::x11 {

// One connection to the X server named by DISPLAY, with the EWMH atoms interned and the RandR
// version settled.
//
// Requests are sent in batches: a look at the server (see snapshot.h) sends every request it
// needs for all windows, then calls roundTrip() once, which waits (with a deadline) until the
// server has answered them all. After a successful round trip the replies of that batch are in
// memory, so the plain xcb_*_reply() calls return at once and never block.
class Connection {
 public:
  // Nothing when no display can be reached or the server does not answer in time. A server
  // that accepts the connection but never answers its set-up holds this call, as it holds
  // any X client's.
  static std::unique_ptr<Connection> open();

  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  xcb_connection_t* get() const { return connection_; }
  xcb_window_t root() const { return root_; }
  const xcb_ewmh_connection_t& atoms() const { return ewmh_; }
  // True when the server offers RandR 1.5 or later, whose monitors describe the screens.
  bool hasMonitors() const { return hasMonitors_; }

  // Waits until the server has answered every request sent so far. False when the connection
  // broke or the server did not answer within the deadline; the connection is then unusable
  // and no reply of the batch may be asked for.
  bool roundTrip();

  // False once the connection broke or timed out.
  bool usable() const;

 private:
  // How long one batch may take the server: far above any live server's answer, short enough
  // for a caller that must not block for long.
  static constexpr std::chrono::milliseconds replyDeadline{2000};

  explicit Connection(xcb_connection_t* connection, int screenNumber);
  bool initialise();

  xcb_connection_t* connection_;
  int screenNumber_;
  xcb_window_t root_ = XCB_NONE;
  xcb_ewmh_connection_t ewmh_{};
  bool ewmhAllocated_ = false;
  bool hasMonitors_ = false;
  bool timedOut_ = false;
};

}  // namespace sf::platform::x11
