#pragma once

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/x11/reply.h"
#include "platform/x11/socket_watchdog.h"

namespace sf::platform::x11 {

// One connection to the X server named by DISPLAY, with the EWMH atoms interned and the RandR
// version settled.
//
// Requests are sent in batches, each ended by a marker (sendMarker()): once the marker's answer
// has been read (awaitMarker(), with a deadline), the replies of the batch are in memory, so
// the plain xcb_*_reply() calls return at once and never block. The desktop model (see
// desktop_model.h) keeps several batches outstanding and reads them in order: the server works
// through the next batches while the model takes the replies of the first. roundTrip() is one
// batch awaited at once. Once every marker has been awaited no reply is outstanding, so only
// events (32 bytes each, never read in pieces) can arrive: pollEvent() takes them without
// waiting.
class Connection {
 public:
  // How the connection stands.
  enum class Health {
    usable,
    // The server did not answer within the reply deadline. The connection is given up on, but
    // the server is still there: stopped, swapped out, or a loaded desktop frozen for a moment.
    late,
    // No answer at all: no display to reach, a set-up the server refused, a connection that
    // closed or failed.
    broken,
  };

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

  // Waits until the server has answered every request sent so far. False when the connection
  // broke or the server did not answer within the deadline; the connection is then unusable
  // and no reply of the batch may be asked for.
  bool roundTrip();

  // Ends a batch: the marker's answer comes after the replies of every request sent before it.
  std::uint32_t sendMarker();
  // Waits until the answer to `marker` has been read, within the reply deadline from now; the
  // replies of the requests sent before it are then in memory, while later ones may still be
  // outstanding. Until the last marker sent has been awaited, the deadline also bounds what
  // libxcb waits for as further requests are sent (a flush into a full socket). False as for
  // roundTrip(). `gather`: whether each look at the replies first lets the server write on for
  // a moment (see replyGathering); a batch sent a tick ago, long written, needs no such pause.
  enum class Gather : std::uint8_t { pauseBeforeLooks, lookAtOnce };
  bool awaitMarker(std::uint32_t marker, Gather gather = Gather::pauseBeforeLooks);

  // Sends the requests that have no reply, without waiting for the server.
  bool flush();

  // Sends a marker (see sendMarker) at once, without waiting for its answer: the server writes
  // every event it has for this client before it. Nothing when the connection is unusable.
  std::optional<std::uint32_t> sendEventMarker();
  // True once the answer to `marker` has been read (and with it every event sent before it), or
  // the connection broke; reads what has arrived, without waiting.
  bool markerAnswered(std::uint32_t marker);
  // Waits until something arrives, at most until `deadline`.
  void waitForInput(std::chrono::steady_clock::time_point deadline) const;

  // The next event or error that has arrived, without waiting; nothing when none has.
  Reply<xcb_generic_event_t> pollEvent();
  // The next event or error among those already read from the socket; nothing when none is.
  Reply<xcb_generic_event_t> queuedEvent();

  // The code of the first RandR event, when the server has the extension.
  std::optional<std::uint8_t> randrFirstEvent() const;

  Health health() const;
  bool usable() const { return health() == Health::usable; }

 private:
  // How long a wait lets the server write replies before each look at them, unless this many
  // bytes of them have gathered already.
  static constexpr std::chrono::microseconds replyGathering{500};
  static constexpr int gatheredBytes = 32 * 1024;
  // How long one batch may take the server: far above any live server's answer, short enough
  // for a caller that must not block for long.
  static constexpr std::chrono::milliseconds replyDeadline{2000};

  explicit Connection(xcb_connection_t* connection, int screenNumber);
  void initialise();
  // Counts what was written to the server since the last call.
  void countWritten();

  xcb_connection_t* connection_;
  int screenNumber_;
  xcb_window_t root_ = XCB_NONE;
  xcb_ewmh_connection_t ewmh_{};
  bool ewmhAllocated_ = false;
  bool hasMonitors_ = false;
  bool timedOut_ = false;
  std::uint32_t lastMarker_ = 0;
  std::uint64_t written_ = 0;
  std::unique_ptr<SocketWatchdog> watchdog_;
  // The connection stands but what the server said makes it useless: no such screen, an atom
  // it did not intern.
  bool failed_ = false;
};

}  // namespace sf::platform::x11
