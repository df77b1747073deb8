/*
 * Runs startUp against a fake application, with a line it rejects and with lines it accepts.
 * Rejection writes the usage message and exits with status 2 before there is a follower or any
 * background work. Acceptance silences standard error, queues one piece of background work, writes
 * "ready" first and leaves the follower in the caller's pointer.
 */
#include "shell/start_up.h"

#include <gtest/gtest.h>

#include "testing/fake_platform.h"
#include "testing/follower_output.h"

namespace sf {
namespace {

TEST(StartUp, RejectedCommandLineExitsWithTheUsageMessageOnly) {
  fake::FakeApplication app;
  std::shared_ptr<SettingsFollower> follower;
  // The fake's exit throws ExitCalled, so the state left behind can be checked afterwards.
  try {
    startUp(app, {"prog", "--permission", "screen"}, follower);
    FAIL() << "a rejected command line must exit";
  } catch (const fake::ExitCalled& exit) {
    EXPECT_EQ(exit.status, 2);
  }
  EXPECT_TRUE(app.accessory);  // made an accessory before the command line is looked at
  EXPECT_EQ(app.systemState.standardError, test::usageMessage);
  EXPECT_FALSE(app.systemState.standardErrorSilenced);
  EXPECT_TRUE(app.systemState.writes.empty());
  EXPECT_EQ(follower, nullptr);
  EXPECT_TRUE(app.backgroundWork.empty());
}

TEST(StartUp, AcceptedCommandLineStartsTheReaderAndFollowsTheChosenParent) {
  const struct {
    std::vector<std::string> extra;
    bool parentAlive;  // the process the follower watches
  } cases[] = {
      {{}, true},                         // the real parent (pid 1 in the fake)
      {{"--parent-pid", "4242"}, false},  // a given pid that is gone
      {{"--parent-pid", "4242x"}, true},  // unusable: the real parent
  };
  for (const auto& c : cases) {
    fake::FakeApplication app;
    app.systemState.existingPaths = {"/Applications/Parent.app"};
    // Only the fake's own parent is alive, so whether the application has terminated tells which
    // pid the follower watches: 4242 is gone and ends it during startUp.
    app.systemState.livingProcesses = {app.systemState.parent};
    Arguments arguments{"prog", "--app-bundle", "/Applications/Parent.app", "--permission",
                        "screen"};
    arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
    std::shared_ptr<SettingsFollower> follower;
    startUp(app, arguments, follower);
    ASSERT_NE(follower, nullptr);
    EXPECT_TRUE(app.systemState.standardErrorSilenced);
    EXPECT_EQ(app.backgroundWork.size(), 1u);
    EXPECT_EQ(app.systemState.writes.front(), "ready\n");
    EXPECT_EQ(app.terminated(), !c.parentAlive) << ::testing::PrintToString(c.extra);
  }
}

}  // namespace
}  // namespace sf
