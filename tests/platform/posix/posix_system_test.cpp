#include "platform/posix/posix_system.h"

#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

#include "testing/paused_children.h"

namespace sf::platform {
namespace {

double secondsOn(clockid_t clock) {
  timespec t{};
  ::clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Durations are measured on the clock that runs on through the machine's sleep and that no
// change of the wall clock moves: read between two readings of it, and far from the wall
// clock, which counts from 1970 rather than from the machine's start.
TEST(PosixSystem, NowIsTheClockOfDurationsNotTheWallClock) {
#ifdef CLOCK_BOOTTIME
  const clockid_t durations = CLOCK_BOOTTIME;
#else
  const clockid_t durations = CLOCK_MONOTONIC;
#endif
  PosixSystem system;
  double last = system.now();
  for (int i = 0; i < 1000; ++i) {
    const double before = secondsOn(durations);
    const double now = system.now();
    const double after = secondsOn(durations);
    ASSERT_LE(before, now);
    ASSERT_LE(now, after);
    ASSERT_LE(last, now);
    last = now;
  }
  constexpr double tenYears = 10 * 365.0 * 24 * 3600;
  EXPECT_GT(secondsOn(CLOCK_REALTIME) - system.now(), tenYears);
}

// Whether a process can be signalled is asked of the kernel at each call: through every state
// of a process (running, ended but not reaped, reaped), and for the values that name process
// groups rather than a process.
TEST(PosixSystem, CanSignalAnswersWhatKillSaysNow) {
  PosixSystem system;
  test::PausedChildren children(1);
  ASSERT_EQ(children.pids().size(), 1U);
  const pid_t child = children.pids().front();
  EXPECT_TRUE(system.canSignal(child));
  test::PausedChildren::kill(child);
  EXPECT_TRUE(system.canSignal(child)) << "ended, not reaped";
  children.end(child);
  EXPECT_FALSE(system.canSignal(child)) << "reaped";
  for (const pid_t group : {0, -1, -::getpgrp()}) {
    EXPECT_TRUE(system.canSignal(group)) << group;
  }
}

}  // namespace
}  // namespace sf::platform
