#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace sf::test {

// Child processes that wait to be killed, killed and reaped with their owner at the latest.
class PausedChildren {
 public:
  explicit PausedChildren(int count) {
    for (int i = 0; i < count; ++i) {
      const pid_t pid = ::fork();
      if (pid == 0) {
        // Nothing of the test's output stays open in a child, should one outlive the test.
        ::close(STDOUT_FILENO);
        ::close(STDERR_FILENO);
        ::pause();
        ::_exit(0);
      }
      if (pid < 0) {
        ADD_FAILURE() << "fork: " << errno;
        return;
      }
      pids_.push_back(pid);
    }
  }
  PausedChildren(const PausedChildren&) = delete;
  PausedChildren& operator=(const PausedChildren&) = delete;
  ~PausedChildren() {
    for (const pid_t pid : pids_) {
      end(pid);
    }
  }

  const std::vector<pid_t>& pids() const { return pids_; }

  // Kills the child and blocks until it has ended, without reaping it.
  static void kill(pid_t pid) {
    ASSERT_GT(pid, 0);  // never a process group
    ::kill(pid, SIGKILL);
    siginfo_t info{};
    ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
  }

  // Kills and reaps the child.
  void end(pid_t pid) {
    if (pid > 0 && std::find(reaped_.begin(), reaped_.end(), pid) == reaped_.end()) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      reaped_.push_back(pid);
    }
  }

 private:
  std::vector<pid_t> pids_;
  std::vector<pid_t> reaped_;
};

}  // namespace sf::test
