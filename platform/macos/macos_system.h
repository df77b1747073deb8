#pragma once

#include "platform/posix/posix_system.h"
#include "platform/services.h"

namespace sf::platform {

// Files through Foundation; standard streams, signals, the process and the clock through the
// C library, as on any POSIX system.
class MacSystem final : public System {
 public:
  bool fileExists(const std::string& path) override;
  bool writeStandardOutput(std::string_view bytes) override;
  void writeStandardError(std::string_view bytes) override;
  void silenceStandardError() override;
  std::optional<std::string> readStandardInputLine() override;
  bool canSignal(ProcessId pid) override;
  ProcessId parentProcessId() override;
  double now() override;
  [[noreturn]] void exitNow(int status) override;

 private:
  // Ignores SIGPIPE on construction, so that a write to a closed pipe fails instead of
  // ending the process.
  PosixSystem posix_;
};

}  // namespace sf::platform
