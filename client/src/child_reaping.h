#pragma once

// Waiting for the helper's exit, always with a deadline.

#include <sys/types.h>

#include <chrono>
#include <optional>

#include "settings_follower/events.h"

namespace settings_follower::detail {

using Clock = std::chrono::steady_clock;

// Reaps the child once it has exited, looking until the deadline (at least once); nothing
// when it still runs then.
std::optional<ExitStatus> reapBy(pid_t pid, Clock::time_point deadline);

// Kills the child with SIGKILL and reaps it. Its status stays unknown only when the system has
// not ended it a second later (then it is left to the system).
ExitStatus killAndReap(pid_t pid);

}  // namespace settings_follower::detail
