#include "platform/x11/applications.h"

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "platform/x11/properties.h"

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

std::optional<ProcessId> processId(const WindowReplies& window) {
  return processId(firstValue32(window.pid.get(), XCB_ATOM_CARDINAL));
}

}  // namespace

std::vector<RunningApplication> runningApplications(const Snapshot& snapshot,
                                                    std::string_view bundleIdentifier) {
  std::vector<RunningApplication> applications;
  const Values32 clients = values32(snapshot.clientList(), XCB_ATOM_WINDOW);
  for (std::size_t i = 0; i < clients.size(); ++i) {
    // A listed client that is gone, or not a window at all, has no replies.
    const WindowReplies* window = snapshot.window(clients[i]);
    if (window == nullptr || wmClassName(window->wmClass.get()) != bundleIdentifier) {
      continue;
    }
    const auto pid = processId(*window);
    if (!pid) {
      continue;
    }
    const bool listed = std::any_of(applications.begin(), applications.end(),
                                    [&](const auto& a) { return a.processIdentifier == *pid; });
    if (!listed) {
      // Asked at the query, not at the look: the process may end in between.
      applications.push_back({*pid, processEnded(*pid)});
    }
  }
  return applications;
}

bool processEnded(ProcessId pid) {
  return ::kill(pid, 0) != 0 && errno == ESRCH;
}

std::optional<ProcessId> frontmostApplication(const Snapshot& snapshot) {
  const auto active = firstValue32(snapshot.activeWindow(), XCB_ATOM_WINDOW);
  if (!active || *active == XCB_NONE) {
    return std::nullopt;
  }
  const WindowReplies* window = snapshot.window(*active);
  return window != nullptr ? processId(*window) : std::nullopt;
}

}  // namespace sf::platform::x11
