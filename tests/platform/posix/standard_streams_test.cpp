#include "platform/posix/standard_streams.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace sf::platform {
namespace {

// What a child, started with some of its standard streams closed, finds after holding them:
// 0 when every check passed, otherwise the number of the first that failed.
int childWithClosed(bool input, bool output, bool error) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::signal(SIGPIPE, SIG_IGN);
    if (input) {
      ::close(STDIN_FILENO);
    }
    if (output) {
      ::close(STDOUT_FILENO);
    }
    if (error) {
      ::close(STDERR_FILENO);
    }
    holdStandardStreams();
    for (int fd = 0; fd <= 2; ++fd) {
      if (::fcntl(fd, F_GETFD) == -1) {
        ::_exit(10 + fd);  // not open
      }
    }
    // The next descriptor opened takes none of their numbers.
    const int next = ::open("/dev/null", O_RDONLY);
    if (next <= STDERR_FILENO) {
      ::_exit(20);
    }
    char byte = 0;
    if (input && ::read(STDIN_FILENO, &byte, 1) != 0) {
      ::_exit(21);  // a closed input reads as its end
    }
    if (output && (::write(STDOUT_FILENO, "x", 1) != -1 || errno != EPIPE)) {
      ::_exit(22);  // a closed output fails every write
    }
    if (error && (::write(STDERR_FILENO, "x", 1) != -1 || errno != EPIPE)) {
      ::_exit(23);
    }
    ::_exit(0);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
    return -1;
  }
  return WEXITSTATUS(status);
}

TEST(StandardStreams, ClosedOnesAreHeldAsGoneStreamsWhateverTheMix) {
  for (int mask = 0; mask < 8; ++mask) {
    EXPECT_EQ(childWithClosed(mask & 1, mask & 2, mask & 4), 0)
        << "closed: " << ((mask & 1) ? "input " : "") << ((mask & 2) ? "output " : "")
        << ((mask & 4) ? "error" : "");
  }
}

}  // namespace
}  // namespace sf::platform
