#pragma once

// The least a tick every 0.3 s can cost on this machine: a thread that sleeps on a 0.3 s grid
// (clock_nanosleep to the next firing, the plainest sleep the kernel has) and does nothing
// when it wakes. Its CPU time over a stretch, divided by the firings in it, is the floor F the
// benchmark states every CPU figure against. It owes nothing to the code measured.

#include <sys/types.h>

#include <atomic>
#include <optional>
#include <thread>

#include "process_cpu.h"

namespace sf::benchmark {

class WakeFloor {
 public:
  // On `cpu` when given (the CPU the measured followers are pinned to).
  explicit WakeFloor(std::optional<int> cpu);
  ~WakeFloor();  // within a firing
  WakeFloor(const WakeFloor&) = delete;
  WakeFloor& operator=(const WakeFloor&) = delete;

  // What the sleeping thread has spent so far.
  ThreadTime spent() const;

  static constexpr double intervalSeconds = 0.3;

 private:
  void sleepOnGrid();

  std::atomic<bool> stopping_ = false;
  pid_t tid_ = 0;
  std::thread thread_;
};

}  // namespace sf::benchmark
