#pragma once

// What one benchmark run found, case by case, and the conditions it ran under.

#include <map>
#include <string>
#include <vector>

#include "follower_run.h"

namespace sf::benchmark {

struct Case {
  int windows = 0;
  bool moved = false;  // the Settings window moved every tick
  // By follower name: each of ours (as --follower named them), "python", "shell".
  std::map<std::string, RunFigures> runs;
  // On the busy desktop: the property changes a second another client made on the other
  // windows, asked and achieved; -1 on the other cases.
  int floodPerSecond = -1;
  double floodAchieved = 0;

  const RunFigures* run(const std::string& name) const {
    const auto found = runs.find(name);
    return found == runs.end() || !found->second.completed ? nullptr : &found->second;
  }
};

struct Conditions {
  std::string machine;  // lscpu's model name and CPU count, the hypervisor, the kernel
  int cpu = -1;         // the CPU the followers and the floor were pinned to, or -1
  double seconds = 0;
  double minimumRounds = 0;
  double peerCapSeconds = 0;
  std::string loadBefore;  // /proc/loadavg when the run started and ended
  std::string loadAfter;
  double minutes = 0;    // how long the whole run took
  std::string affinity;  // the CPUs the benchmark itself, the servers and openbox ran on
  std::string note;      // what the followers are, as --note gave it
};

struct Results {
  Conditions conditions;
  std::vector<std::string> ours;  // the names of our followers, in the order they ran
  std::vector<Case> cases;
};

}  // namespace sf::benchmark
