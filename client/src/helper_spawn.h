#pragma once

// The helper as a child process: its standard input and output pipes to this process, its
// standard error where the parent says, and no other descriptor of this process.

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/posix/unique_fd.h"

namespace settings_follower::detail {

struct SpawnedHelper {
  pid_t pid = -1;
  sf::platform::UniqueFd input;   // the helper's standard input, to write to
  sf::platform::UniqueFd output;  // its standard output, non-blocking
};

// Starts `arguments` (element 0 is the program's path, not looked up on PATH). `errorFd` goes
// to the child's standard error, /dev/null when negative. The child starts with every signal
// unblocked and SIGPIPE, SIGTERM, SIGINT, SIGHUP and SIGQUIT at their default actions, whatever
// this process does with them. Throws std::system_error.
SpawnedHelper spawnHelper(const std::vector<std::string>& arguments, int errorFd);

}  // namespace settings_follower::detail
