#pragma once

// The follower under a parent of its own that a test can kill (Linux: the test process
// becomes a subreaper to read the follower's status once that parent is gone).

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>

#include "testing/child_process.h"

namespace sf::test {

// A parent of the follower's own: a shell that starts the follower as its child, hands it its
// standard streams (the shell's stdin, stdout and stderr pipes are the follower's) and waits.
// With `passPid` the follower is told the shell's pid with --parent-pid. This test process
// becomes a subreaper, so that the follower is its child once the shell is gone and its status
// can be read.
class FollowerWithParent {
 public:
  FollowerWithParent(ChildProcess::Options follower, bool passPid);
  ~FollowerWithParent();  // kills and reaps the follower if it still runs
  FollowerWithParent(const FollowerWithParent&) = delete;
  FollowerWithParent& operator=(const FollowerWithParent&) = delete;

  // The parent; its standard streams are the follower's.
  ChildProcess& parent() { return *parent_; }
  pid_t followerPid() const { return follower_; }

  // Kills the parent with SIGKILL and reaps it at once (a zombie could still be signalled).
  void killParent();
  // The follower's status once it ended, after the parent is gone; nothing on timeout.
  std::optional<ExitStatus> waitFollower(std::chrono::milliseconds timeout);

 private:
  std::unique_ptr<ChildProcess> parent_;
  pid_t follower_ = -1;
  std::optional<ExitStatus> status_;
};

}  // namespace sf::test
