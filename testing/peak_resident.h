#pragma once

#include <sys/types.h>

namespace sf::test {

// The peak resident size of a running process, in KiB (VmHWM: its own memory since it
// started its program). Not ru_maxrss: for a child started with posix_spawn that also counts
// the memory of the process that started it, before the new program replaced it. Throws
// std::runtime_error when the figure cannot be read (the process is gone).
long peakResidentKiB(pid_t pid);

}  // namespace sf::test
