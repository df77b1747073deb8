#include "client/src/sigpipe_free_write.h"

#include <pthread.h>
#include <signal.h>
#include <time.h>

#include <cerrno>

#include "client/src/posix_variant.h"
#include "platform/posix/write_all.h"

namespace settings_follower::detail {

namespace {

int writeAll(int fd, std::string_view bytes) {
  errno = 0;
  if (sf::platform::writeAll(fd, bytes)) {
    return 0;
  }
  return errno != 0 ? errno : EIO;
}

}  // namespace

#if SF_CLIENT_NOSIGPIPE_DESCRIPTOR

int writeWithoutSigpipe(int fd, std::string_view bytes) {
  return writeAll(fd, bytes);
}

#else

int writeWithoutSigpipe(int fd, std::string_view bytes) {
  sigset_t pipeSignal;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
  sigset_t pending;
  sigpending(&pending);
  const bool pendingBefore = sigismember(&pending, SIGPIPE) == 1;

  const int error = writeAll(fd, bytes);

  // The SIGPIPE of a write goes to the thread that wrote, where it waits, blocked.
  if (error == EPIPE && !pendingBefore) {
    const timespec now{};
    while (sigtimedwait(&pipeSignal, nullptr, &now) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return error;
}

#endif

}  // namespace settings_follower::detail
