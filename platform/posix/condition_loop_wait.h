#pragma once

#include <condition_variable>
#include <mutex>

#include "platform/posix/loop_wait.h"

namespace sf::platform {

// The portable wait: a condition variable, and process checks asked of the kernel each time.
class ConditionLoopWait final : public LoopWait {
 public:
  void waitUntil(std::optional<Clock::time_point> deadline) override;
  void wake() override;
  int signalResult(ProcessId pid) override { return directProcessCheck().signalResult(pid); }

 private:
  std::mutex mutex_;
  std::condition_variable woken_;
  bool wakeDue_ = false;
};

}  // namespace sf::platform
