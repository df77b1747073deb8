#include "client/src/child_reaping.h"

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <thread>

namespace settings_follower::detail {

std::optional<ExitStatus> reapBy(pid_t pid, Clock::time_point deadline) {
  // No descriptor tells of a child's exit on every system, so the look is repeated, from
  // every millisecond (the helper exits as its output ends) up to every 16.
  auto pause = std::chrono::milliseconds(1);
  while (true) {
    int raw = 0;
    const pid_t reaped = ::waitpid(pid, &raw, WNOHANG);
    if (reaped == pid) {
      if (WIFEXITED(raw)) {
        return ExitStatus{WEXITSTATUS(raw), std::nullopt};
      }
      if (WIFSIGNALED(raw)) {
        return ExitStatus{std::nullopt, WTERMSIG(raw)};
      }
      continue;  // stopped or continued: not an end
    }
    if (reaped < 0 && errno == EINTR) {
      continue;
    }
    if (reaped < 0) {
      return ExitStatus{};  // not our child (any more): nothing to wait for
    }
    const auto now = Clock::now();
    if (now >= deadline) {
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
    pause = std::min(pause * 2, std::chrono::milliseconds(16));
  }
}

ExitStatus killAndReap(pid_t pid) {
  ::kill(pid, SIGKILL);
  return reapBy(pid, Clock::now() + std::chrono::seconds(1)).value_or(ExitStatus{});
}

}  // namespace settings_follower::detail
