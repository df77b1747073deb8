#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "platform/x11/connection.h"

namespace sf::platform::x11 {

// Connections to the X server made on a thread of their own, so that the caller never waits
// for a server's set-up longer than handOverWait. The X client library waits for the set-up
// without a deadline, and a server that took the connection and never answers (stopped,
// hung, hostile) would hold the caller with it.
//
// At most one attempt runs at a time. An attempt that hangs is abandoned, never waited for
// beyond handOverWait: its thread ends by itself when the server lets it go, possibly only
// when the process ends, and touches nothing but what it shares with this object through a
// shared pointer, which outlives the object as long as the thread needs it.
class ConnectionAttempt {
 public:
  // How long the call that starts an attempt waits for it. A server that is there finishes
  // the set-up in milliseconds, so that call has the connection at once; a server stuck in
  // the set-up costs that call this long, once per attempt, less than a tick of the follower.
  static constexpr std::chrono::milliseconds handOverWait{250};

  ConnectionAttempt() = default;
  ~ConnectionAttempt() = default;  // abandons a running attempt
  ConnectionAttempt(const ConnectionAttempt&) = delete;
  ConnectionAttempt& operator=(const ConnectionAttempt&) = delete;

  // The connection of the attempt that finished (usable or not: its health says), given
  // once. When no attempt runs, starts one to DISPLAY, read now, and waits up to
  // handOverWait for it. Nothing while the attempt still runs, or when no thread could be
  // started for one (the next call tries again).
  std::unique_ptr<Connection> take();

  // True while an attempt has not finished.
  bool running() const { return running_ != nullptr; }

  // DISPLAY as the last attempt started read it; nothing when it was unset or empty, or no
  // attempt started yet.
  const std::optional<std::string>& display() const { return display_; }

 private:
  std::optional<std::string> display_;
  struct Shared;  // the attempt's result, shared with its thread
  std::shared_ptr<Shared> running_;
};

}  // namespace sf::platform::x11
