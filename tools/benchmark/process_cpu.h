#pragma once

// What a running process has spent so far, read from /proc: the CPU time and wake-ups of its
// threads (the scheduler's own accounting, to the nanosecond), or for a process that spawns
// others, the CPU time of it and the children it has waited for.

#include <sys/types.h>

#include <optional>

namespace sf::benchmark {

struct ThreadTime {
  double cpuNanoseconds = 0;
  // How often the scheduler put a thread on a CPU: at least once per wake-up.
  double wakeUps = 0;
};

ThreadTime operator-(const ThreadTime& later, const ThreadTime& earlier);

// One thread, from /proc/<pid>/task/<tid>/schedstat; nothing when it is gone.
std::optional<ThreadTime> threadTime(pid_t pid, pid_t tid);

// Every thread the process has now, summed.
ThreadTime processThreadsTime(pid_t pid);

// User and system time of the process and of the children it has reaped, from
// /proc/<pid>/stat, in nanoseconds (to the kernel's clock tick).
double processTreeCpuNanoseconds(pid_t pid);

}  // namespace sf::benchmark
