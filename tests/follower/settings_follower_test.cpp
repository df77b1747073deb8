#include "follower/settings_follower.h"

#include <gtest/gtest.h>

#include "testing/fake_platform.h"
#include "testing/follower_output.h"

namespace sf {
namespace {

constexpr platform::ProcessId parent = 100;
constexpr platform::ProcessId settings = 812;
constexpr platform::ProcessId other = 900;

// The lines as written, line feed included.
const std::string ready = "ready\n";
const std::string hidden = test::hiddenLine + "\n";

std::string placementLine(int x, int y) {
  return test::placementLine(x, y) + "\n";
}

Value settingsWindow(double x, double y, double width = 500, double height = 400) {
  return Value::Array{Value::Dictionary{
      {"ownerPID", settings},
      {"layer", 0},
      {"bounds", Value::Dictionary{{"X", x}, {"Y", y}, {"Width", width}, {"Height", height}}},
  }};
}

class SettingsFollowerTest : public ::testing::Test {
 protected:
  SettingsFollowerTest() {
    app.systemState.livingProcesses = {parent};
    app.desktopState.screenList = {{{0, 0, 960, 600}, {0, 0, 960, 575}}};
  }

  void startSettings(bool frontmost = true) {
    app.desktopState.applications[std::string(settingsBundleIdentifier)] = {{settings, false}};
    if (frontmost) {
      app.desktopState.frontmost = settings;
    }
  }
  void quitSettings() {
    app.desktopState.applications.clear();
    app.desktopState.windows = Value{};
  }

  // startFollowing() writes the ready line and makes the first check itself, so the tests can
  // expect an event without calling tick().
  void start() {
    follower = std::make_shared<SettingsFollower>(app, parent);
    follower->startFollowing();
  }

  // Ticks until the application is terminated or `count` ticks have run; returns the ticks.
  int tick(int count) {
    int ticks = 0;
    while (ticks < count && !app.terminated()) {
      app.tick();
      ++ticks;
    }
    return ticks;
  }

  double elapsed() const { return app.systemState.clock - startTime; }
  const std::vector<std::string>& lines() const { return app.systemState.writes; }

  fake::FakeApplication app;
  // Declared after `app` because members are initialised in declaration order and this one reads
  // its clock.
  double startTime = app.systemState.clock;
  std::shared_ptr<SettingsFollower> follower;
};

TEST_F(SettingsFollowerTest, StartsWithReadyAndTicksEveryThreeTenthsOfASecond) {
  start();
  ASSERT_EQ(app.timers.size(), 1u);
  EXPECT_DOUBLE_EQ(app.timers.front().interval, 0.3);
  EXPECT_EQ(lines(), (std::vector{ready, hidden}));
}

TEST_F(SettingsFollowerTest, ParentGoneAtStartWritesOnlyReady) {
  app.systemState.livingProcesses.clear();
  startSettings();
  start();
  EXPECT_EQ(lines(), (std::vector{ready}));
  EXPECT_EQ(app.terminations, 1);
}

TEST_F(SettingsFollowerTest, ParentDyingWhileFollowingEndsWithoutALastEvent) {
  startSettings();
  app.desktopState.windows = settingsWindow(200, 100);
  start();
  tick(3);
  app.systemState.livingProcesses.clear();
  // One tick out of the ten allowed: the first check after the parent's death ends the run, and
  // the panel is not hidden first.
  EXPECT_EQ(tick(10), 1);
  EXPECT_EQ(lines(), (std::vector{ready, placementLine(332, 328)}));
}

TEST_F(SettingsFollowerTest, WithoutSettingsEndsAtTheFirstTickAfterTheGracePeriod) {
  start();
  const int ticks = tick(1000);
  // 33 ticks make 9.9 s, still within the 10 s grace period; the 34th makes 10.2 s and ends the
  // run.
  EXPECT_EQ(ticks, 34);
  EXPECT_GT(elapsed(), 10);
  EXPECT_LT(elapsed(), 10.3);
  EXPECT_EQ(lines(), (std::vector{ready, hidden}));
  EXPECT_EQ(app.terminations, 1);
}

TEST_F(SettingsFollowerTest, FollowsTheWindowWritingOnlyChanges) {
  startSettings();
  app.desktopState.windows = settingsWindow(200, 40, 500, 200);
  start();
  tick(5);
  app.desktopState.windows = settingsWindow(201, 40, 500, 200);
  tick(5);
  app.desktopState.frontmost = other;
  tick(2);
  app.desktopState.frontmost = settings;
  tick(2);
  EXPECT_FALSE(app.terminated());
  // Followed: Settings quitting now ends the process at the next tick.
  quitSettings();
  EXPECT_EQ(tick(10), 1);
  EXPECT_EQ(lines(), (std::vector{ready, placementLine(332, 248), placementLine(333, 248), hidden,
                                  placementLine(333, 248), hidden}));
}

TEST_F(SettingsFollowerTest, SettingsQuittingAfterBeingFollowedEndsAtOnceAfterHiding) {
  startSettings();
  app.desktopState.windows = settingsWindow(200, 100);
  start();
  tick(2);
  quitSettings();
  // The run is far younger than 10 s: having followed Settings before is what cancels the grace
  // period.
  EXPECT_EQ(tick(10), 1);
  EXPECT_EQ(lines(), (std::vector{ready, placementLine(332, 328), hidden}));
  EXPECT_EQ(app.terminations, 1);
}

TEST_F(SettingsFollowerTest, TerminatedSettingsCountsAsGone) {
  startSettings();
  app.desktopState.windows = settingsWindow(200, 100);
  start();
  // The application entry and its window stay in the lists; the flag alone must be enough.
  app.desktopState.applications.begin()->second.front().isTerminated = true;
  EXPECT_EQ(tick(10), 1);
  EXPECT_EQ(lines(), (std::vector{ready, placementLine(332, 328), hidden}));
}

TEST_F(SettingsFollowerTest, ParentFrontmostStillShowsThePanel) {
  startSettings(false);
  app.desktopState.frontmost = parent;
  app.desktopState.windows = settingsWindow(200, 100);
  start();
  EXPECT_EQ(lines(), (std::vector{ready, placementLine(332, 328)}));
}

TEST_F(SettingsFollowerTest, HidesWhenNothingOrAnotherApplicationIsFrontmost) {
  for (const auto frontmost : {std::optional<platform::ProcessId>{}, std::optional{other}}) {
    fake::FakeApplication fresh;
    fresh.systemState.livingProcesses = {parent};
    fresh.desktopState.applications[std::string(settingsBundleIdentifier)] = {{settings, false}};
    fresh.desktopState.frontmost = frontmost;
    fresh.desktopState.windows = settingsWindow(200, 100);
    fresh.desktopState.screenList = app.desktopState.screenList;
    const auto f = std::make_shared<SettingsFollower>(fresh, parent);
    f->startFollowing();
    // Not followed: Settings quitting within the grace period does not end the process.
    fresh.desktopState.applications.clear();
    fresh.tick();
    EXPECT_FALSE(fresh.terminated());
    EXPECT_EQ(fresh.systemState.writes, (std::vector{ready, hidden}));
  }
}

TEST_F(SettingsFollowerTest, BehindAnotherApplicationStaysUntilTheLifetimeEnds) {
  startSettings(false);
  app.desktopState.frontmost = other;
  app.desktopState.windows = settingsWindow(200, 100);
  start();
  // 2000 ticks would be 600 s, so the end comes from the 300 s lifetime; the grace period does not
  // end a run while Settings is running.
  tick(2000);
  EXPECT_TRUE(app.terminated());
  EXPECT_GE(elapsed(), 300);
  EXPECT_LT(elapsed(), 300.3);
  EXPECT_EQ(lines(), (std::vector{ready, hidden}));
}

TEST_F(SettingsFollowerTest, LifetimeEndsFollowingWithoutALastEvent) {
  startSettings();
  app.desktopState.windows = settingsWindow(200, 100);
  start();
  tick(2000);
  EXPECT_GE(elapsed(), 300);
  EXPECT_LT(elapsed(), 300.3);
  EXPECT_EQ(lines(), (std::vector{ready, placementLine(332, 328)}));
}

TEST_F(SettingsFollowerTest, SettingsNeverFollowedEndsOnlyAfterTheGracePeriod) {
  // Started 5 s in, kept behind another application, quit 12 s in.
  app.desktopState.frontmost = other;
  start();
  while (elapsed() < 5) {
    tick(1);
  }
  startSettings(false);
  app.desktopState.windows = settingsWindow(200, 100);
  while (elapsed() < 12) {
    tick(1);
  }
  ASSERT_FALSE(app.terminated());
  quitSettings();
  // At 12 s the grace period is over, so the first tick without Settings ends the run. The panel
  // is already hidden, and no second hidden line is written.
  EXPECT_EQ(tick(10), 1);
  EXPECT_EQ(lines(), (std::vector{ready, hidden}));
}

TEST_F(SettingsFollowerTest, AWindowWithoutScreensDoesNotCountAsFollowed) {
  startSettings();
  app.desktopState.windows = settingsWindow(200, 100);
  app.desktopState.screenList.clear();
  start();
  quitSettings();
  tick(3);
  EXPECT_FALSE(app.terminated());
  EXPECT_EQ(lines(), (std::vector{ready, hidden}));
}

TEST_F(SettingsFollowerTest, UnrepresentablePlacementIsHidden) {
  startSettings();
  app.desktopState.windows = settingsWindow(200, -1e300);
  start();
  EXPECT_EQ(lines(), (std::vector{ready, hidden}));
}

TEST_F(SettingsFollowerTest, AFailedWriteEndsTheProcessOnce) {
  startSettings();
  app.desktopState.windows = settingsWindow(200, 100);
  start();
  app.systemState.outputBroken = true;
  quitSettings();  // due: the hidden event, which cannot be written
  tick(5);
  EXPECT_EQ(app.terminations, 1);
  EXPECT_EQ(lines(), (std::vector{ready, placementLine(332, 328)}));
}

// A first tick would try to write the hidden line, fail too and terminate a second time.
TEST_F(SettingsFollowerTest, ReadyThatCannotBeWrittenEndsBeforeTheFirstTick) {
  app.systemState.outputBroken = true;
  start();
  EXPECT_EQ(app.terminations, 1);
}

TEST_F(SettingsFollowerTest, TimerDoesNothingOnceTheFollowerIsGone) {
  start();
  follower.reset();
  // A tick after the test has dropped its pointer must neither write a line nor terminate the
  // application.
  app.tick();
  EXPECT_EQ(lines(), (std::vector{ready, hidden}));
  EXPECT_FALSE(app.terminated());
}

}  // namespace
}  // namespace sf
