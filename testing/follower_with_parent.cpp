/*
 * Starts the follower as the background child of a shell, so that a test can kill its parent and
 * still collect its exit status. The shell reports the follower's process id on standard error and
 * then waits for it. Once the shell is dead, the follower passes to this process, which can then
 * reap it.
 */
#include "testing/follower_with_parent.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <thread>

namespace sf::test {

using namespace std::chrono_literals;

FollowerWithParent::FollowerWithParent(ChildProcess::Options follower, bool passPid) {
  if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
    throw std::runtime_error("cannot become a subreaper");
  }
  // Without job control an asynchronous command's standard input is /dev/null unless it is
  // redirected, so the shell's own goes on through descriptor 3.
  std::string script = "exec 3<&0; \"$@\"";
  if (passPid) {
    script += " --parent-pid $$";
  }
  script += " <&3 3<&- & echo $! >&2; exec 3<&-; wait";
  // The second "sh" becomes $0, so "$@" expands to exactly the follower's own program and
  // arguments.
  follower.arguments.insert(follower.arguments.begin(), {"sh", "-c", script, "sh"});
  parent_ = std::make_unique<ChildProcess>(std::move(follower));

  std::string said;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  // Waits for the whole line, as a partial read of "1234" could pass for process 12.
  while (said.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    said += parent_->standardError();
  }
  if (said.find('\n') == std::string::npos) {
    throw std::runtime_error("the parent shell did not start the follower");
  }
  follower_ = static_cast<pid_t>(std::stol(said));
}

FollowerWithParent::~FollowerWithParent() {
  if (!status_ && follower_ > 0) {
    ::kill(follower_, SIGKILL);
  }
  parent_.reset();  // the shell gone, the follower is this process's child, if not reaped yet
  if (!status_ && follower_ > 0) {
    int raw = 0;
    // If the shell has already reaped the follower, this fails with ECHILD and the loop ends.
    while (::waitpid(follower_, &raw, 0) < 0 && errno == EINTR) {
    }
  }
}

void FollowerWithParent::killParent() {
  parent_->signal(SIGKILL);
  if (!parent_->wait(5s)) {
    throw std::runtime_error("the parent shell did not die");
  }
}

std::optional<ExitStatus> FollowerWithParent::waitFollower(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // A process can be reaped only once, so the status is kept for later calls. While the shell
  // lives, waitpid fails here and polling runs to the timeout.
  while (!status_) {
    int raw = 0;
    const pid_t done = ::waitpid(follower_, &raw, WNOHANG);
    if (done == follower_) {
      // Exit code 3 gives {true, 3, 0}; death by SIGKILL gives {false, 0, 9}.
      status_ = WIFEXITED(raw) ? ExitStatus{true, WEXITSTATUS(raw), 0}
                               : ExitStatus{false, 0, WIFSIGNALED(raw) ? WTERMSIG(raw) : 0};
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      break;
    }
    std::this_thread::sleep_for(2ms);
  }
  return status_;
}

}  // namespace sf::test
