#include "platform/x11/applications.h"

#include <algorithm>
#include <cerrno>
#include <limits>

namespace sf::platform::x11 {

namespace {

// A _NET_WM_PID value that can name a process of this system: 0 and values beyond the
// signed range would make kill() address groups of processes.
std::optional<ProcessId> processId(std::optional<std::uint32_t> value) {
  if (!value || *value == 0 ||
      *value > static_cast<std::uint32_t>(std::numeric_limits<ProcessId>::max())) {
    return std::nullopt;
  }
  return static_cast<ProcessId>(*value);
}

// The processes owning the clients of this class, each once, in client-list order. When the
// client list is longer than what is kept of it, the stacking list follows, from its top: a
// front-most window is never missed.
std::vector<ProcessId> owners(const DesktopModel& model, std::string_view bundleIdentifier) {
  std::vector<ProcessId> processes;
  const auto add = [&](xcb_window_t id) {
    // A listed client that is gone, or not a window at all, is not in the model.
    const ClientWindow* window = model.client(id);
    if (window == nullptr || window->className != bundleIdentifier) {
      return;
    }
    const auto pid = processId(window->pid);
    if (pid && std::find(processes.begin(), processes.end(), *pid) == processes.end()) {
      processes.push_back(*pid);
    }
  };
  std::for_each(model.clientList().begin(), model.clientList().end(), add);
  if (model.clientListCut()) {
    std::for_each(model.stackingList().rbegin(), model.stackingList().rend(), add);
  }
  return processes;
}

std::vector<RunningApplication> applications(const std::vector<ProcessId>& owners,
                                             ProcessCheck& processes) {
  std::vector<RunningApplication> result;
  result.reserve(owners.size());
  for (const ProcessId pid : owners) {
    // Asked at the query, not at the look: the process may end in between.
    result.push_back({pid, processEnded(pid, processes)});
  }
  return result;
}

}  // namespace

std::vector<RunningApplication> RunningApplicationsCache::runningApplications(
    const DesktopModel& model, std::string_view bundleIdentifier, ProcessCheck& processes) {
  if (windows_ != model.changes().windows() || bundleIdentifier_ != bundleIdentifier) {
    processes_ = owners(model, bundleIdentifier);
    bundleIdentifier_ = bundleIdentifier;
    windows_ = model.changes().windows();
  }
  return applications(processes_, processes);
}

bool processEnded(ProcessId pid, ProcessCheck& processes) {
  return processes.signalResult(pid) == ESRCH;
}

std::optional<ProcessId> frontmostApplication(const DesktopModel& model) {
  const auto active = model.activeWindow();
  if (!active || *active == XCB_NONE) {
    return std::nullopt;
  }
  const ClientWindow* window = model.client(*active);
  return window != nullptr ? processId(window->pid) : std::nullopt;
}

}  // namespace sf::platform::x11
