// The follower's real parent is killed while Settings is followed.

#include <gtest/gtest.h>
#include <signal.h>

#include "testing/child_process.h"
#include "testing/follower_binary.h"
#include "testing/follower_with_parent.h"
#include "testing/parent_bundle.h"
#include "testing/settings_desktop.h"

namespace sf::test {

using namespace std::chrono_literals;
namespace {

TEST(FaultsOnX11, ParentKilledWhileFollowingEndsTheProcessWithinTwoTicks) {
  const ParentBundle bundle;
  SettingsDesktop desktop;

  FollowerWithParent run(desktop.follower(acceptedArguments(bundle.path())), /*passPid=*/true);
  ChildProcess& parent = run.parent();
  ASSERT_EQ(parent.readLine(), "ready");
  ASSERT_EQ(parent.readLine(), desktop.expectedLine());
  desktop.moveTo(250, 150);
  std::vector<std::string> lines;
  ASSERT_TRUE(readUntil(parent, desktop.expectedLine(), lines));
  EXPECT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);

  // The parent waits for the follower, so while it runs the follower runs too.
  EXPECT_EQ(parent.wait(1s), std::nullopt);
  EXPECT_EQ(::kill(run.followerPid(), 0), 0);

  run.killParent();
  const auto killed = std::chrono::steady_clock::now();
  const auto status = run.waitFollower(5s);
  const auto took = std::chrono::steady_clock::now() - killed;
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, exitedWith(0));
  // Two ticks are 0.6 s; the rest of the second is slack for a loaded machine.
  EXPECT_LT(took, reactionSlack * 1s);
  // The parent's end adds no line.
  EXPECT_EQ(parent.readLinesUntilEnd(2s), std::vector<std::string>{});
}

}  // namespace
}  // namespace sf::test
