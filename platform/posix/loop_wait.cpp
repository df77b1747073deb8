/*
 * A flag under the mutex keeps a wake sent before the wait begins from being lost.
 */
#include "platform/posix/loop_wait.h"

namespace sf::platform {

void LoopWait::waitUntil(std::optional<Clock::time_point> deadline) {
  std::unique_lock lock(mutex_);
  const auto due = [this] { return wakeDue_; };
  if (deadline) {
    woken_.wait_until(lock, *deadline, due);
  } else {
    woken_.wait(lock, due);
  }
  // Several wakes before this point end one wait, not several.
  wakeDue_ = false;
}

void LoopWait::wake() {
  const std::lock_guard lock(mutex_);
  wakeDue_ = true;
  woken_.notify_one();
}

}  // namespace sf::platform
