#pragma once

#include "platform/posix/line_reader.h"
#include "platform/posix/process_check.h"
#include "platform/services.h"

namespace sf::platform {

// Files, standard streams, processes and time through the C library.
class PosixSystem final : public System {
 public:
  // Ignores SIGPIPE: a write to a closed standard output then fails and is reported by
  // writeStandardOutput instead of killing the process.
  // Processes are checked through `processes`.
  explicit PosixSystem(ProcessCheck& processes = directProcessCheck());

  bool fileExists(const std::string& path) override;
  bool writeStandardOutput(std::string_view bytes) override;
  void writeStandardError(std::string_view bytes) override;
  // Points descriptor 2 at /dev/null. A sanitizer's reports (sanitized builds only) go on to
  // the standard error the process was given, through a copy of it.
  void silenceStandardError() override;
  std::optional<std::string> readStandardInputLine() override;
  bool canSignal(ProcessId pid) override;
  ProcessId parentProcessId() override;
  double now() override;
  [[noreturn]] void exitNow(int status) override;

 private:
  ProcessCheck& processes_;
  LineReader standardInput_;  // used by the control reader's thread only
};

}  // namespace sf::platform
