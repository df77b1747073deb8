#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include "platform/posix/process_check.h"

namespace sf::platform {

// How the main loop sleeps between its timers and how other threads wake it. A system that
// can watch processes while the loop sleeps answers the process checks of a tick from what
// the last wait saw, without a system call each.
class LoopWait : public ProcessCheck {
 public:
  using Clock = std::chrono::steady_clock;

  // Main thread. Returns at the deadline (with none, only when woken), or as soon as wake()
  // was called since the last return; it may return early for reasons of its own (a
  // watched process that ended).
  virtual void waitUntil(std::optional<Clock::time_point> deadline) = 0;

  // Any thread.
  virtual void wake() = 0;
};

// The best way this system has. Defined once per system: a condition variable with direct
// checks where nothing better is built (platform/posix), epoll with watched processes on
// Linux (platform/linux).
std::unique_ptr<LoopWait> makeLoopWait();

}  // namespace sf::platform
