#pragma once

// The memory a running process holds as its own: the pages of its mappings that no other
// process maps (smaps_rollup's Private_Clean and Private_Dirty), which, unlike the resident
// size, leave out the shared libraries' pages that other processes use too.

#include <sys/types.h>

#include <optional>
#include <string_view>

namespace sf::benchmark {

// From the text of /proc/<pid>/smaps_rollup; nothing when either line is missing.
std::optional<long> privateKiBFrom(std::string_view smapsRollup);

// Of a running process; nothing when it is gone.
std::optional<long> privateKiB(pid_t pid);

}  // namespace sf::benchmark
