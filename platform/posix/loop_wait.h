#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace sf::platform {

// How the main loop sleeps between its timers and how other threads wake it: a condition
// variable.
class LoopWait {
 public:
  using Clock = std::chrono::steady_clock;

  // Main thread. Returns at the deadline (with none, only when woken), or as soon as wake()
  // was called since the last return.
  void waitUntil(std::optional<Clock::time_point> deadline);

  // Any thread.
  void wake();

 private:
  std::mutex mutex_;
  std::condition_variable woken_;
  bool wakeDue_ = false;
};

}  // namespace sf::platform
