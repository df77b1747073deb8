#pragma once

#include <string_view>

namespace settings_follower::detail {

// Writes the bytes to a pipe made by spawnHelper. A reader that has gone makes it fail with
// EPIPE and leaves no SIGPIPE behind: none is raised (macOS: the descriptor says so), or the
// one raised is taken back while blocked in this thread, unless one was pending already.
// Signal dispositions and this thread's signal mask are as they were. Gives 0 or the errno.
int writeWithoutSigpipe(int fd, std::string_view bytes);

}  // namespace settings_follower::detail
