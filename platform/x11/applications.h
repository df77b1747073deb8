#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "platform/services.h"
#include "platform/x11/snapshot.h"

namespace sf::platform::x11 {

// The processes owning a managed window (one listed in the root's _NET_CLIENT_LIST) whose
// WM_CLASS class is exactly `bundleIdentifier`, each once, in client-list order. A window
// without _NET_WM_PID names no process and does not count.
std::vector<RunningApplication> runningApplications(const Snapshot& snapshot,
                                                    std::string_view bundleIdentifier);

// True when no process with this id exists any more.
bool processEnded(ProcessId pid);

// The _NET_WM_PID of the window named by the root's _NET_ACTIVE_WINDOW.
std::optional<ProcessId> frontmostApplication(const Snapshot& snapshot);

}  // namespace sf::platform::x11
