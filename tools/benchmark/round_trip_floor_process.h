#pragma once

// The floor R: what a wake-up every 0.3 s that makes one round trip to the X server costs on
// this machine, the least a follower that reads the server afresh at every tick pays before it
// reads anything. A process of its own (tools/benchmark/round_trip_floor.cpp), so that nothing
// of the benchmark's own threads is counted with it, pinned with the followers; its CPU time
// over a stretch, divided by the firings in it, is R. It owes nothing to the code measured.

#include <filesystem>
#include <optional>
#include <string>

#include "process_cpu.h"
#include "testing/child_process.h"

namespace sf::benchmark {

class RoundTripFloor {
 public:
  // `program`: round-trip-floor; on `display`, pinned to `cpu` when given. Throws when it does
  // not start.
  RoundTripFloor(const std::filesystem::path& program, const std::string& display,
                 std::optional<int> cpu);

  // What it has spent so far.
  ThreadTime spent() const;
  // False once it ended: a round trip went unanswered, and what it spent is no floor.
  bool answering();

 private:
  test::ChildProcess process_;
};

}  // namespace sf::benchmark
