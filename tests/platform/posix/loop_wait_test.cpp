#include "platform/posix/loop_wait.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <thread>
#include <vector>

#include "platform/posix/condition_loop_wait.h"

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

// Children that wait to be killed.
std::vector<pid_t> startChildren(int count) {
  std::vector<pid_t> children;
  for (int i = 0; i < count; ++i) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::pause();
      ::_exit(0);
    }
    EXPECT_GT(pid, 0);
    children.push_back(pid);
  }
  return children;
}

int killResult(pid_t pid) {
  return ::kill(pid, 0) == 0 ? 0 : errno;
}

// Blocks until the child has ended, without reaping it.
void awaitEnd(pid_t pid) {
  siginfo_t info{};
  ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
}

// The checks answer what kill(pid, 0) says, through every state of a process: running,
// ended and not reaped (still signalable), reaped; with the loop's waits in between as the
// main loop has them, and for more processes than a wait may watch.
TEST_P(LoopWaitTest, ProcessChecksAnswerWhatKillSays) {
  auto children = startChildren(24);
  ASSERT_EQ(children.size(), 24U);
  const auto checkAll = [&](const char* when) {
    wait_->waitUntil(Clock::now() + 5ms);
    for (const pid_t pid : children) {
      EXPECT_EQ(wait_->signalResult(pid), killResult(pid)) << when << ", pid " << pid;
    }
    EXPECT_EQ(wait_->signalResult(::getpid()), 0) << when;
  };
  checkAll("all running");
  checkAll("all running, checked again");

  // Every other child ends; it stays signalable until reaped.
  for (std::size_t i = 0; i < children.size(); i += 2) {
    ::kill(children[i], SIGKILL);
    awaitEnd(children[i]);
  }
  checkAll("half ended, not reaped");
  for (std::size_t i = 0; i < children.size(); i += 2) {
    EXPECT_EQ(wait_->signalResult(children[i]), 0);
    ::waitpid(children[i], nullptr, 0);
  }
  checkAll("half reaped");
  for (std::size_t i = 0; i < children.size(); i += 2) {
    EXPECT_EQ(wait_->signalResult(children[i]), ESRCH);
  }
  for (std::size_t i = 1; i < children.size(); i += 2) {
    EXPECT_EQ(wait_->signalResult(children[i]), 0);
    ::kill(children[i], SIGKILL);
    ::waitpid(children[i], nullptr, 0);
  }
  checkAll("all reaped");
  for (const pid_t pid : children) {
    EXPECT_EQ(wait_->signalResult(pid), ESRCH);
  }
}

// A check long after the last wait (the main loop busy with a long piece of work) still
// answers for the present, not for what that wait saw.
TEST_P(LoopWaitTest, AProcessThatEndedSinceALongAgoWaitIsSeenEnded) {
  const auto children = startChildren(1);
  ASSERT_EQ(children.size(), 1U);
  const pid_t child = children.front();
  wait_->waitUntil(Clock::now() + 5ms);
  ASSERT_EQ(wait_->signalResult(child), 0);
  wait_->waitUntil(Clock::now() + 5ms);
  ASSERT_EQ(wait_->signalResult(child), 0);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(wait_->signalResult(child), ESRCH);
}

INSTANTIATE_TEST_SUITE_P(Waits, LoopWaitTest, ::testing::ValuesIn(makers),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace sf::platform
