#pragma once

// The least a tick every 0.3 s can cost on this machine: a thread that sleeps on a 0.3 s grid
// the way the run loop does (in the main loop's own wait, until the next firing) and does
// nothing when it wakes. Its CPU time over a stretch, divided by the firings in it, is the
// floor F the benchmark states every CPU figure against.

#include <sys/types.h>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>

#include "platform/posix/loop_wait.h"
#include "process_cpu.h"

namespace sf::benchmark {

class WakeFloor {
 public:
  // On `cpu` when given (the CPU the measured followers are pinned to).
  explicit WakeFloor(std::optional<int> cpu);
  ~WakeFloor();
  WakeFloor(const WakeFloor&) = delete;
  WakeFloor& operator=(const WakeFloor&) = delete;

  // What the sleeping thread has spent so far.
  ThreadTime spent() const;

  static constexpr double intervalSeconds = 0.3;

 private:
  void sleepOnGrid();

  std::unique_ptr<platform::LoopWait> wait_ = std::make_unique<platform::LoopWait>();
  std::atomic<bool> stopping_ = false;
  pid_t tid_ = 0;
  std::thread thread_;
};

}  // namespace sf::benchmark
