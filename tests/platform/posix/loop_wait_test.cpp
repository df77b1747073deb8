#include "platform/posix/loop_wait.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <thread>
#include <vector>

#include "platform/posix/condition_loop_wait.h"
#include "testing/paused_children.h"

namespace sf::platform {
namespace {

using Clock = LoopWait::Clock;
using namespace std::chrono_literals;

struct Maker {
  const char* name;
  std::function<std::unique_ptr<LoopWait>()> make;
};

void PrintTo(const Maker& maker, std::ostream* out) {
  *out << maker.name;
}

// The portable wait, and the one this system's main loop gets (epoll on Linux).
const Maker makers[] = {
    {"Condition", [] { return std::make_unique<ConditionLoopWait>(); }},
    {"System", [] { return makeLoopWait(); }},
};

class LoopWaitTest : public ::testing::TestWithParam<Maker> {
 protected:
  std::unique_ptr<LoopWait> wait_ = GetParam().make();
};

// A wait that does not end early would end here after 10 s; one that ends by the wake ends
// in milliseconds.
constexpr auto longDeadline = 10s;
constexpr auto promptly = 5s;

TEST_P(LoopWaitTest, ReturnsAtTheDeadlineAndNotBefore) {
  for (const auto span : {0ms, 30ms, 120ms}) {
    const auto deadline = Clock::now() + span;
    wait_->waitUntil(deadline);
    EXPECT_GE(Clock::now(), deadline) << span.count() << " ms";
  }
  // A deadline already past returns at once.
  const auto before = Clock::now();
  wait_->waitUntil(before - 1s);
  EXPECT_LT(Clock::now() - before, promptly);
}

TEST_P(LoopWaitTest, AWakeFromAnotherThreadEndsTheWait) {
  for (const bool withDeadline : {false, true}) {
    std::thread waker([this] {
      std::this_thread::sleep_for(50ms);
      wait_->wake();
    });
    const auto before = Clock::now();
    wait_->waitUntil(withDeadline ? std::optional(before + longDeadline) : std::nullopt);
    EXPECT_LT(Clock::now() - before, promptly) << (withDeadline ? "with" : "without");
    waker.join();
  }
}

TEST_P(LoopWaitTest, AWakeBeforeTheWaitIsKeptForItOnce) {
  wait_->wake();
  wait_->wake();
  auto before = Clock::now();
  wait_->waitUntil(before + longDeadline);
  EXPECT_LT(Clock::now() - before, promptly);
  // Both wakes came before the one wait they ended: the next wait runs to its deadline.
  before = Clock::now();
  wait_->waitUntil(before + 100ms);
  EXPECT_GE(Clock::now(), before + 100ms);
}

int killResult(pid_t pid) {
  return ::kill(pid, 0) == 0 ? 0 : errno;
}

// The checks answer what kill(pid, 0) says, through every state of a process: running,
// ended and not reaped (still signalable), reaped; with the loop's waits in between as the
// main loop has them, for more processes than a wait may watch, and for the values that name
// process groups rather than a process.
TEST_P(LoopWaitTest, ProcessChecksAnswerWhatKillSays) {
  test::PausedChildren children(24);
  const auto& pids = children.pids();
  ASSERT_EQ(pids.size(), 24U);
  const auto checkAll = [&](const char* when) {
    wait_->waitUntil(Clock::now() + 5ms);
    for (const pid_t pid : pids) {
      EXPECT_EQ(wait_->signalResult(pid), killResult(pid)) << when << ", pid " << pid;
    }
    for (const pid_t pid : {::getpid(), 0, -1, -::getpgrp(), 1}) {
      EXPECT_EQ(wait_->signalResult(pid), killResult(pid)) << when << ", pid " << pid;
    }
  };
  checkAll("all running");
  checkAll("all running, checked again");

  // Every other child ends; it stays signalable until reaped.
  for (std::size_t i = 0; i < pids.size(); i += 2) {
    test::PausedChildren::kill(pids[i]);
  }
  checkAll("half ended, not reaped");
  for (std::size_t i = 0; i < pids.size(); i += 2) {
    EXPECT_EQ(wait_->signalResult(pids[i]), 0);
    children.end(pids[i]);
  }
  checkAll("half reaped");
  for (std::size_t i = 0; i < pids.size(); i += 2) {
    EXPECT_EQ(wait_->signalResult(pids[i]), ESRCH);
  }
  for (std::size_t i = 1; i < pids.size(); i += 2) {
    EXPECT_EQ(wait_->signalResult(pids[i]), 0);
    children.end(pids[i]);
  }
  checkAll("all reaped");
  for (const pid_t pid : pids) {
    EXPECT_EQ(wait_->signalResult(pid), ESRCH);
  }
}

// A check long after the last wait (the main loop busy with a long piece of work) still
// answers for the present, not for what that wait saw.
TEST_P(LoopWaitTest, AProcessThatEndedSinceALongAgoWaitIsSeenEnded) {
  test::PausedChildren children(1);
  ASSERT_EQ(children.pids().size(), 1U);
  const pid_t child = children.pids().front();
  wait_->waitUntil(Clock::now() + 5ms);
  ASSERT_EQ(wait_->signalResult(child), 0);
  wait_->waitUntil(Clock::now() + 5ms);
  ASSERT_EQ(wait_->signalResult(child), 0);
  children.end(child);
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(wait_->signalResult(child), ESRCH);
}

void ignoreSignal(int) {}

// A signal that interrupts the wait neither ends it before its deadline nor loses a wake.
TEST_P(LoopWaitTest, ASignalDuringTheWaitKeepsItsDeadlineAndItsWakes) {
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
  wait_->waitUntil(start + 200ms);
  EXPECT_GE(Clock::now(), start + 200ms);
  signaller.join();

  std::thread waker([this, waiting] {
    std::this_thread::sleep_for(20ms);
    ::pthread_kill(waiting, SIGUSR1);
    std::this_thread::sleep_for(20ms);
    wait_->wake();
  });
  start = Clock::now();
  wait_->waitUntil(start + longDeadline);
  EXPECT_LT(Clock::now() - start, promptly);
  waker.join();
  ::sigaction(SIGUSR1, &before, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Waits, LoopWaitTest, ::testing::ValuesIn(makers),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace sf::platform
