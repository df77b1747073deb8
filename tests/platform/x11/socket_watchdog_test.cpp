// The watchdog that ends a wait on the X server past its deadline, on a socket pair: only a wait
// still armed when its deadline passes has its socket shut down.

#include "platform/x11/socket_watchdog.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

namespace sf::platform::x11 {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Both ends of a connected socket pair, closed at the end.
struct SocketPair {
  SocketPair() {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
      throw std::runtime_error("no socket pair");
    }
  }
  ~SocketPair() {
    ::close(ends[0]);
    ::close(ends[1]);
  }
  SocketPair(const SocketPair&) = delete;
  SocketPair& operator=(const SocketPair&) = delete;

  // True when a byte written at one end can be read at the other: the socket still works.
  bool carries() const {
    const char sent = 'x';
    char received = 0;
    return ::write(ends[1], &sent, 1) == 1 && ::read(ends[0], &received, 1) == 1 &&
           received == sent;
  }

  int ends[2] = {-1, -1};
};

TEST(SocketWatchdog, AWaitStillArmedAtItsDeadlineHasItsSocketShutDown) {
  SocketPair pair;
  SocketWatchdog watchdog(pair.ends[0]);
  ASSERT_TRUE(watchdog.arm(Clock::now() + 100ms));
  // A wait on a reply that never comes, as libxcb's would be: it ends when the socket is shut.
  pollfd fd{pair.ends[0], POLLIN, 0};
  ASSERT_EQ(::poll(&fd, 1, 10000), 1);
  char byte = 0;
  EXPECT_EQ(::read(pair.ends[0], &byte, 1), 0);
  EXPECT_TRUE(watchdog.fired());
}

TEST(SocketWatchdog, AWaitDisarmedInTimeOrArmedAgainLaterLeavesTheSocketAlone) {
  const struct {
    const char* name;
    bool disarmed;  // else armed again with a far deadline
  } cases[] = {{"disarmed", true}, {"armed again", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SocketPair pair;
    SocketWatchdog watchdog(pair.ends[0]);
    ASSERT_TRUE(watchdog.arm(Clock::now() + 100ms));
    if (c.disarmed) {
      watchdog.disarm();
    } else {
      ASSERT_TRUE(watchdog.arm(Clock::now() + 60s));
    }
    // Well past the first deadline.
    std::this_thread::sleep_for(500ms);
    EXPECT_FALSE(watchdog.fired());
    EXPECT_TRUE(pair.carries());
    // Armed again after a disarm, it still guards.
    ASSERT_TRUE(watchdog.arm(Clock::now() + 50ms));
    pollfd fd{pair.ends[0], POLLIN, 0};
    ASSERT_EQ(::poll(&fd, 1, 10000), 1);
    EXPECT_TRUE(watchdog.fired());
  }
}

}  // namespace
}  // namespace sf::platform::x11
