#pragma once

#include "platform/services.h"

namespace sf::platform {

// Whether a process is still there, in the terms of kill(pid, 0). Main thread only.
class ProcessCheck {
 public:
  virtual ~ProcessCheck() = default;

  // What kill(pid, 0) would give now: 0, or the errno it would set (ESRCH when there is no
  // such process, EPERM when there is one this process may not signal).
  virtual int signalResult(ProcessId pid) = 0;
};

// Asks the kernel at every call.
ProcessCheck& directProcessCheck();

}  // namespace sf::platform
