#pragma once

#include "platform/posix/line_reader.h"
#include "platform/services.h"

namespace sf::platform {

// Files, standard streams, processes and time through the C library.
class PosixSystem final : public System {
 public:
  // Ignores SIGPIPE: a write to a closed standard output then fails and is reported by
  // writeStandardOutput instead of killing the process.
  PosixSystem();

  bool fileExists(const std::string& path) override;
  bool writeStandardOutput(std::string_view bytes) override;
  void writeStandardError(std::string_view bytes) override;
  // Points descriptor 2 at /dev/null. A sanitizer's reports (sanitized builds only) go on to
  // the standard error the process was given, through a copy of it.
  void silenceStandardError() override;
  std::optional<std::string> readStandardInputLine() override;
  bool canSignal(ProcessId pid) override;
  ProcessId parentProcessId() override;
  // CLOCK_BOOTTIME where there is one (Linux, whose CLOCK_MONOTONIC stops while the machine
  // sleeps), CLOCK_MONOTONIC elsewhere (on macOS it counts the sleep).
  double now() override;
  [[noreturn]] void exitNow(int status) override;

 private:
  LineReader standardInput_;  // used by the control reader's thread only
};

}  // namespace sf::platform
