#include "platform/posix/process_check.h"

#include <signal.h>

#include <cerrno>

namespace sf::platform {

namespace {

class DirectProcessCheck final : public ProcessCheck {
 public:
  int signalResult(ProcessId pid) override { return ::kill(pid, 0) == 0 ? 0 : errno; }
};

}  // namespace

ProcessCheck& directProcessCheck() {
  // Holds nothing: one for the whole process serves every caller.
  static DirectProcessCheck check;
  return check;
}

}  // namespace sf::platform
