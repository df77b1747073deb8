#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/process_check.h"
#include "platform/services.h"
#include "platform/x11/desktop_model.h"

namespace sf::platform::x11 {

// The processes owning a managed window (one listed in the root's _NET_CLIENT_LIST) whose
// WM_CLASS class is exactly `bundleIdentifier`, each once, in client-list order. A window
// without _NET_WM_PID names no process and does not count.
//
// The windows' processes are kept between queries until the model's windows change; whether
// each process ended is still asked at every query.
class RunningApplicationsCache {
 public:
  std::vector<RunningApplication> runningApplications(
      const DesktopModel& model, std::string_view bundleIdentifier,
      ProcessCheck& processes = directProcessCheck());
  // Forgets what was kept: the next query looks at the model again (a new model, say).
  void clear() { windows_.reset(); }

 private:
  std::optional<std::uint64_t> windows_;
  std::string bundleIdentifier_;
  std::vector<ProcessId> processes_;
};

// True when no process with this id exists any more. X11 knows nothing of applications that
// quit: a window only names a process by its _NET_WM_PID, so whether the application ended is
// the backend's own check of that process (kill with signal 0 and ESRCH, through `processes`),
// asked at each query. A process of another user (EPERM) still exists.
bool processEnded(ProcessId pid, ProcessCheck& processes);

// The _NET_WM_PID of the window named by the root's _NET_ACTIVE_WINDOW.
std::optional<ProcessId> frontmostApplication(const DesktopModel& model);

}  // namespace sf::platform::x11
