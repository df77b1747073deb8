/*
 * Runs the floor program as a child process and, once it has reported ready, only samples its CPU
 * time and whether it still runs.
 */
#include "round_trip_floor_process.h"

#include <chrono>
#include <stdexcept>
#include <vector>

namespace sf::benchmark {

namespace {

std::vector<std::string> command(const std::filesystem::path& program, std::optional<int> cpu) {
  if (!cpu) {
    return {program.string()};
  }
  // taskset replaces itself with the program, so process_.pid() is still the floor's own.
  return {"taskset", "-c", std::to_string(*cpu), program.string()};
}

}  // namespace

RoundTripFloor::RoundTripFloor(const std::filesystem::path& program, const std::string& display,
                               std::optional<int> cpu)
    : process_({.arguments = command(program, cpu), .environment = {{"DISPLAY", display}}}) {
  // The child prints this only after one answered round trip, not merely on connecting.
  if (process_.readLine(std::chrono::seconds{10}) != "ready") {
    throw std::runtime_error("round-trip-floor did not start on " + display);
  }
}

ThreadTime RoundTripFloor::spent() const {
  return processThreadsTime(process_.pid());
}

bool RoundTripFloor::answering() {
  return process_.running();
}

}  // namespace sf::benchmark
