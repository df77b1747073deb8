#include "platform/posix/loop_wait.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <thread>

namespace sf::platform {
namespace {

using Clock = LoopWait::Clock;
using namespace std::chrono_literals;

class LoopWaitTest : public ::testing::Test {
 protected:
  LoopWait wait_;
};

// A wait that does not end early would end here after 10 s; one that ends by the wake ends
// in milliseconds.
constexpr auto longDeadline = 10s;
constexpr auto promptly = 5s;

TEST_F(LoopWaitTest, ReturnsAtTheDeadlineAndNotBefore) {
  for (const auto span : {0ms, 30ms, 120ms}) {
    const auto deadline = Clock::now() + span;
    wait_.waitUntil(deadline);
    EXPECT_GE(Clock::now(), deadline) << span.count() << " ms";
  }
  // A deadline already past returns at once.
  const auto before = Clock::now();
  wait_.waitUntil(before - 1s);
  EXPECT_LT(Clock::now() - before, promptly);
}

TEST_F(LoopWaitTest, AWakeFromAnotherThreadEndsTheWait) {
  for (const bool withDeadline : {false, true}) {
    std::thread waker([this] {
      std::this_thread::sleep_for(50ms);
      wait_.wake();
    });
    const auto before = Clock::now();
    wait_.waitUntil(withDeadline ? std::optional(before + longDeadline) : std::nullopt);
    EXPECT_LT(Clock::now() - before, promptly) << (withDeadline ? "with" : "without");
    waker.join();
  }
}

TEST_F(LoopWaitTest, AWakeBeforeTheWaitIsKeptForItOnce) {
  wait_.wake();
  wait_.wake();
  auto before = Clock::now();
  wait_.waitUntil(before + longDeadline);
  EXPECT_LT(Clock::now() - before, promptly);
  // Both wakes came before the one wait they ended: the next wait runs to its deadline.
  before = Clock::now();
  wait_.waitUntil(before + 100ms);
  EXPECT_GE(Clock::now(), before + 100ms);
}

void ignoreSignal(int) {}

// A signal that interrupts the wait neither ends it before its deadline nor loses a wake.
TEST_F(LoopWaitTest, ASignalDuringTheWaitKeepsItsDeadlineAndItsWakes) {
  struct sigaction action {};
  action.sa_handler = ignoreSignal;
  struct sigaction before {};
  ASSERT_EQ(::sigaction(SIGUSR1, &action, &before), 0);
  const pthread_t waiting = ::pthread_self();
  std::thread signaller([waiting] {
    for (int i = 0; i < 5; ++i) {
      std::this_thread::sleep_for(20ms);
      ::pthread_kill(waiting, SIGUSR1);
    }
  });
  auto start = Clock::now();
  wait_.waitUntil(start + 200ms);
  EXPECT_GE(Clock::now(), start + 200ms);
  signaller.join();

  std::thread waker([this, waiting] {
    std::this_thread::sleep_for(20ms);
    ::pthread_kill(waiting, SIGUSR1);
    std::this_thread::sleep_for(20ms);
    wait_.wake();
  });
  start = Clock::now();
  wait_.waitUntil(start + longDeadline);
  EXPECT_LT(Clock::now() - start, promptly);
  waker.join();
  ::sigaction(SIGUSR1, &before, nullptr);
}

}  // namespace
}  // namespace sf::platform
