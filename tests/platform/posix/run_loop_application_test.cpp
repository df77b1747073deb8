#include "platform/posix/run_loop_application.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace sf::platform {
namespace {

class NoDesktop final : public Desktop {
 public:
  std::vector<RunningApplication> runningApplications(std::string_view) override { return {}; }
  std::optional<ProcessId> frontmostApplication() override { return std::nullopt; }
  Value windowList() override { return {}; }
  std::vector<Screen> screens() override { return {}; }
};

TEST(RunLoopApplication, RunsTimersUntilTerminated) {
  RunLoopApplication app(std::make_unique<NoDesktop>());
  int fired = 0;
  app.scheduleRepeatingTimer(0.001, [&] {
    if (++fired == 5) {
      app.terminate();
    }
  });
  app.run();
  EXPECT_EQ(fired, 5);
}

// A timer that schedules timers while it fires, enough of them to make the loop's store of
// timers grow under it: every one of them goes on firing.
TEST(RunLoopApplication, TimersScheduledByATimerFireToo) {
  RunLoopApplication app(std::make_unique<NoDesktop>());
  constexpr std::size_t added = 100;
  std::vector<int> fired(added, 0);
  int rounds = 0;
  app.scheduleRepeatingTimer(0.001, [&] {
    if (++rounds == 1) {
      for (std::size_t i = 0; i < added; ++i) {
        app.scheduleRepeatingTimer(0.001, [&fired, i] { ++fired[i]; });
      }
    } else if (rounds == 20) {
      app.terminate();
    }
  });
  app.run();
  EXPECT_TRUE(std::all_of(fired.begin(), fired.end(), [](int count) { return count >= 2; }))
      << ::testing::PrintToString(fired);
}

TEST(RunLoopApplication, RunsWorkQueuedFromOtherThreadsOnTheMainThread) {
  RunLoopApplication app(std::make_unique<NoDesktop>());
  const auto mainThread = std::this_thread::get_id();
  std::thread::id ranOn;
  app.dispatchToBackground([&] {
    app.dispatchToMain([&] {
      ranOn = std::this_thread::get_id();
      app.terminate();
    });
  });
  app.run();
  EXPECT_EQ(ranOn, mainThread);
}

// Several pieces of work queued at once, before the loop runs and while it runs: each runs,
// in order, none waits for a wake that was spent on another, and no timer is needed to get
// to them.
TEST(RunLoopApplication, RunsEveryQueuedWorkInOrderWithoutATimer) {
  RunLoopApplication app(std::make_unique<NoDesktop>());
  std::vector<int> ran;
  for (int i = 0; i < 3; ++i) {
    app.dispatchToMain([&ran, i] { ran.push_back(i); });
  }
  app.dispatchToMain([&] {
    for (int i = 3; i < 6; ++i) {
      app.dispatchToMain([&ran, i] { ran.push_back(i); });
    }
    app.dispatchToMain([&] { app.terminate(); });
  });
  app.run();
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST(RunLoopApplication, TerminatingBeforeRunReturnsAtOnce) {
  RunLoopApplication app(std::make_unique<NoDesktop>());
  int fired = 0;
  app.scheduleRepeatingTimer(0.001, [&] { ++fired; });
  app.terminate();
  app.run();
  EXPECT_EQ(fired, 0);
}

}  // namespace
}  // namespace sf::platform
