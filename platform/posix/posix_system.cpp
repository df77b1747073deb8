#include "platform/posix/posix_system.h"

#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace sf::platform {

namespace {

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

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

std::optional<std::string> PosixSystem::readStandardInputLine() {
  return standardInput_.next();
}

bool PosixSystem::canSignal(ProcessId pid) {
  return ::kill(pid, 0) == 0;
}

ProcessId PosixSystem::parentProcessId() {
  return ::getppid();
}

double PosixSystem::now() {
  timespec t{};
  ::clock_gettime(CLOCK_REALTIME, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void PosixSystem::exitNow(int status) {
  std::exit(status);
}

}  // namespace sf::platform
