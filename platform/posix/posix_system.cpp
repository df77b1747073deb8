#include "platform/posix/posix_system.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "platform/posix/process_check.h"
#include "platform/posix/write_all.h"

// The sanitized test builds (AddressSanitizer with UndefinedBehaviorSanitizer, or
// ThreadSanitizer): their runtime takes the descriptor its reports go to.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SF_SANITIZER_RUNTIME 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SF_SANITIZER_RUNTIME 1
#endif
#endif
#ifdef SF_SANITIZER_RUNTIME
extern "C" void __sanitizer_set_report_fd(void* fd);
#endif

namespace sf::platform {

namespace {

long readStandardInput(char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t count = ::read(STDIN_FILENO, buffer, size);
    if (count >= 0 || errno != EINTR) {
      return static_cast<long>(count);
    }
  }
}

}  // namespace

PosixSystem::PosixSystem() : standardInput_(readStandardInput) {
  ::signal(SIGPIPE, SIG_IGN);
}

bool PosixSystem::fileExists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

bool PosixSystem::writeStandardOutput(std::string_view bytes) {
  return writeAll(STDOUT_FILENO, bytes);
}

void PosixSystem::writeStandardError(std::string_view bytes) {
  // Nothing more can be done when the error stream itself is gone.
  (void)writeAll(STDERR_FILENO, bytes);
}

void PosixSystem::silenceStandardError() {
  // Descriptor 2 is pointed elsewhere rather than closed: a closed 2 would be the next
  // descriptor opened (the X server's socket, say), and what a library writes "to standard
  // error" would then go there.
  //
  // A sanitized build does the same, so that its tests run what ships, and hands its
  // sanitizer a copy of the original descriptor: reports still reach the standard error the
  // process was given, where the tests look for an empty one.
#ifdef SF_SANITIZER_RUNTIME
  const int reports = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (reports >= 0) {
    __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<std::intptr_t>(reports)));
  }
#endif
  int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (quiet < 0) {
    // No /dev/null (a bare chroot, say): a pipe that nobody reads, where every write fails
    // (SIGPIPE is ignored). Without even that, descriptor 2 stays as it is.
    int ends[2];
    if (::pipe(ends) != 0) {
      return;
    }
    ::close(ends[0]);
    quiet = ends[1];
    ::fcntl(quiet, F_SETFD, FD_CLOEXEC);
  }
  if (quiet == STDERR_FILENO) {
    // Descriptor 2 was closed, and is now the quiet one.
    ::fcntl(STDERR_FILENO, F_SETFD, 0);
    return;
  }
  ::dup2(quiet, STDERR_FILENO);
  ::close(quiet);
}

std::optional<std::string> PosixSystem::readStandardInputLine() {
  return standardInput_.next();
}

bool PosixSystem::canSignal(ProcessId pid) {
  return directProcessCheck().signalResult(pid) == 0;
}

ProcessId PosixSystem::parentProcessId() {
  return ::getppid();
}

double PosixSystem::now() {
#ifdef CLOCK_BOOTTIME
  constexpr clockid_t durations = CLOCK_BOOTTIME;
#else
  constexpr clockid_t durations = CLOCK_MONOTONIC;
#endif
  timespec t{};
  ::clock_gettime(durations, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void PosixSystem::exitNow(int status) {
  std::exit(status);
}

}  // namespace sf::platform
