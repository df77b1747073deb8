#pragma once

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace sf::platform::x11 {

// One connection to the X server named by DISPLAY, with the EWMH atoms interned and the RandR
// version settled.
//
// Requests go in batches, each ended by a marker (endBatch()): once the marker's answer has
// been read, the replies of the batch are in memory, so the plain xcb_*_reply() calls return
// at once and never block. Every request is sent checked, so a failed one answers in its own
// reply slot and nothing piles up among the events (the reader selects only the root's
// property changes, to know when the root's lists changed).
//
// No call waits on the server beyond its deadline: a write never meets a full socket, because
// at most one batch is outstanding (the server has read every earlier request once it answered
// them) and a batch holds at most maxBatchBytes of requests, less than the socket's buffer (see
// open()); reads take what has arrived, but libxcb reads a reply whose start has come to its
// end, and the server writes an answer whole unless it is longer than the socket holds (a list
// of over 50,000 windows), so only such a list can hold a read on a server stopped meanwhile.
class Connection {
 public:
  // How the connection stands.
  enum class Health {
    usable,
    // The server did not answer within the reply deadline while the connection was being set
    // up: it is still there, but stopped, swapped out, or frozen for a moment.
    late,
    // No answer at all: no display to reach, a set-up the server refused, a connection that
    // closed or failed.
    broken,
  };

  // The most bytes of requests in one batch.
  static constexpr std::size_t maxBatchBytes = 64 * 1024;
  // How long one batch may take the server: far above any live server's answer.
  static constexpr std::chrono::milliseconds replyDeadline{2000};

  // Connects to `display` (DISPLAY's value; empty names none), reads the server's set-up, and
  // interns the atoms and settles RandR with the reply deadline. Never nothing: health() says
  // whether it can be used. xcb_connect has no deadline of its own: a server that accepts
  // the connection but never finishes its set-up holds this call as long as it does, so the
  // desktop calls it on a thread of its own (see ConnectionAttempt).
  static std::unique_ptr<Connection> open(const std::string& display);

  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  xcb_connection_t* get() const { return connection_; }
  xcb_window_t root() const { return root_; }
  const xcb_ewmh_connection_t& atoms() const { return ewmh_; }
  // True when the server offers RandR 1.5 or later, whose monitors describe the screens.
  bool hasMonitors() const { return hasMonitors_; }

  // Ends the batch of requests made since the last one and sends it; the marker's answer
  // comes after the replies of every request before it. Nothing is waited for.
  std::uint32_t endBatch();

  enum class Answer : std::uint8_t { answered, pending, broken };
  // Waits for the answer to `marker` until `deadline` (a deadline already past: looks once,
  // without waiting).
  Answer await(std::uint32_t marker, std::chrono::steady_clock::time_point deadline);

  Health health() const;
  bool usable() const { return health() == Health::usable; }

 private:
  explicit Connection(xcb_connection_t* connection, int screenNumber);
  void initialise();
  // One batch of the set-up, awaited within the reply deadline.
  bool roundTrip();

  xcb_connection_t* connection_;
  int screenNumber_;
  xcb_window_t root_ = XCB_NONE;
  xcb_ewmh_connection_t ewmh_{};
  bool ewmhAllocated_ = false;
  bool hasMonitors_ = false;
  bool timedOut_ = false;
  // The connection stands but what the server said makes it useless: no such screen, an atom
  // it did not intern.
  bool failed_ = false;
};

}  // namespace sf::platform::x11
