#include "platform/linux/epoll_loop_wait.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "testing/paused_children.h"

namespace sf::platform::linux_os {
namespace {

using Clock = LoopWait::Clock;
using namespace std::chrono_literals;

TEST(EpollLoopWait, IsTheWaitOfTheMainLoopOnLinux) {
  const auto wait = makeLoopWait();
  EXPECT_NE(dynamic_cast<EpollLoopWait*>(wait.get()), nullptr);
}

// The watch is real: the end of a process that was checked ends the wait it happens in.
TEST(EpollLoopWait, TheEndOfAWatchedProcessEndsTheWait) {
  const auto wait = EpollLoopWait::make();
  ASSERT_NE(wait, nullptr);
  test::PausedChildren children(1);
  ASSERT_EQ(children.pids().size(), 1U);
  const pid_t child = children.pids().front();
  ASSERT_EQ(wait->signalResult(child), 0);
  std::thread killer([child] {
    std::this_thread::sleep_for(50ms);
    ::kill(child, SIGKILL);
  });
  const auto start = Clock::now();
  wait->waitUntil(start + 10s);
  EXPECT_LT(Clock::now() - start, 5s);
  killer.join();
  // Ended and not reaped: still signalable, as kill() says; reaped: gone.
  EXPECT_EQ(wait->signalResult(child), 0);
  children.end(child);
  EXPECT_EQ(wait->signalResult(child), ESRCH);
}

// Made while standard error is closed, the wait takes none of the standard streams' numbers:
// pointing standard error elsewhere later would otherwise close the wait's descriptor.
TEST(EpollLoopWait, TakesNoStandardStreamNumber) {
  const int saved = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  ASSERT_GE(saved, 0);
  ::close(STDERR_FILENO);
  auto wait = EpollLoopWait::make();
  const bool streamFree = ::fcntl(STDERR_FILENO, F_GETFD) == -1 && errno == EBADF;
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  ASSERT_NE(wait, nullptr);
  EXPECT_TRUE(streamFree);
  // And it works.
  std::thread waker([&wait] {
    std::this_thread::sleep_for(20ms);
    wait->wake();
  });
  const auto start = Clock::now();
  wait->waitUntil(start + 10s);
  EXPECT_LT(Clock::now() - start, 5s);
  waker.join();
}

}  // namespace
}  // namespace sf::platform::linux_os
