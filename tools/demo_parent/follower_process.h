#pragma once

// settings-follower as a child process: started with a pipe on its standard input (for the
// line "close") and one on its standard output (for "ready" and the event lines).

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/unique_fd.h"
#include "tools/demo_parent/line_buffer.h"

namespace sf::demo {

class FollowerProcess {
 public:
  // Starts `program` with these arguments (element 0 of argv is `program`). Throws
  // std::system_error when it cannot be started.
  FollowerProcess(const std::string& program, const std::vector<std::string>& arguments);
  // A child still running is told to close and then waited for, so that none is left behind.
  ~FollowerProcess();
  FollowerProcess(const FollowerProcess&) = delete;
  FollowerProcess& operator=(const FollowerProcess&) = delete;

  pid_t pid() const { return pid_; }

  // The descriptor to poll for the child's output; -1 once it has ended.
  int outputFd() const { return output_.get(); }
  // Reads what is available (call when outputFd() is readable) and returns the complete lines,
  // without their line ends. At end of output the descriptor is closed, and a last line without
  // a line feed is returned as well.
  std::vector<std::string> readLines();

  // Writes "close" once; later calls do nothing. The follower then ends by itself.
  void close();

  // Waits for the child to end and returns the status to exit with: its exit code, or 128 plus
  // the signal that ended it (the shell's convention).
  int wait();

 private:
  pid_t pid_ = -1;
  platform::UniqueFd input_;
  platform::UniqueFd output_;
  LineBuffer lines_;
  std::optional<int> status_;
};

}  // namespace sf::demo
