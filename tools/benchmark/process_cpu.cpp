#include "process_cpu.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace sf::benchmark {

ThreadTime operator-(const ThreadTime& later, const ThreadTime& earlier) {
  return {later.cpuNanoseconds - earlier.cpuNanoseconds, later.wakeUps - earlier.wakeUps};
}

std::optional<ThreadTime> threadTime(pid_t pid, pid_t tid) {
  // "<ns on CPU> <ns waiting to run> <times run>"
  std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/schedstat");
  double onCpu = 0;
  double waiting = 0;
  double runs = 0;
  if (!(in >> onCpu >> waiting >> runs)) {
    return std::nullopt;
  }
  return ThreadTime{onCpu, runs};
}

ThreadTime processThreadsTime(pid_t pid) {
  ThreadTime sum;
  std::error_code error;
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    const auto tid = static_cast<pid_t>(std::stol(task.path().filename().string()));
    if (const auto time = threadTime(pid, tid)) {
      sum.cpuNanoseconds += time->cpuNanoseconds;
      sum.wakeUps += time->wakeUps;
    }
  }
  return sum;
}

double processTreeCpuNanoseconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(in, line);
  // The command name in parentheses may hold spaces; the fields after it do not. Field 3
  // (state) follows it; utime, stime, cutime and cstime are fields 14 to 17.
  const auto closing = line.rfind(')');
  if (closing == std::string::npos) {
    return 0;
  }
  std::istringstream fields(line.substr(closing + 2));
  std::string field;
  double ticks = 0;
  for (int number = 3; number <= 17 && fields >> field; ++number) {
    if (number >= 14) {
      ticks += std::stod(field);
    }
  }
  const double nanosecondsPerTick = 1e9 / static_cast<double>(sysconf(_SC_CLK_TCK));
  return ticks * nanosecondsPerTick;
}

}  // namespace sf::benchmark
