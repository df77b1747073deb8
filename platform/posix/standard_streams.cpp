#include "platform/posix/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace sf::platform {

namespace {

bool isOpen(int fd) {
  return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF;
}

// Puts `from` at `to` and closes it there; `to` may be where `from` already is.
void moveTo(int from, int to) {
  if (from != to) {
    ::dup2(from, to);
    ::close(from);
  }
}

}  // namespace

void holdStandardStreams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (isOpen(fd)) {
      continue;
    }
    int ends[2];
    if (::pipe(ends) != 0) {
      return;
    }
    // Standard input keeps the read end, whose writer is gone; the output streams keep the
    // write end, whose reader is gone. pipe() takes the lowest free numbers, so either end may
    // already stand at `fd`.
    const int kept = fd == STDIN_FILENO ? ends[0] : ends[1];
    const int dropped = fd == STDIN_FILENO ? ends[1] : ends[0];
    if (dropped != fd) {
      ::close(dropped);
    }
    moveTo(kept, fd);  // at fd, dup2 closes the dropped end on its way
  }
}

}  // namespace sf::platform
