// The parent stops reading the follower's standard output while events are due.

#include <gtest/gtest.h>

#include "testing/child_process.h"
#include "testing/follower_binary.h"
#include "testing/parent_bundle.h"
#include "testing/settings_desktop.h"

namespace sf::test {

using namespace std::chrono_literals;
namespace {

TEST(FaultsOnX11, ParentThatStopsReadingWhileEventsAreDueEndsTheProcessWithinATick) {
  const ParentBundle bundle;
  SettingsDesktop desktop;

  ChildProcess follower(desktop.follower(acceptedArguments(bundle.path())));
  ASSERT_EQ(follower.readLine(), "ready");
  ASSERT_EQ(follower.readLine(), desktop.expectedLine());

  follower.closeOutput();
  // While the window stays, nothing is due and nothing is written: the process goes on.
  EXPECT_EQ(follower.wait(1s), std::nullopt);

  // A new placement is due at the first tick after the move (at most 0.3 s later); its
  // write fails on the closed pipe and ends the process.
  desktop.moveTo(300, 200);
  const auto moved = std::chrono::steady_clock::now();
  const auto status = follower.wait(5s);
  const auto took = std::chrono::steady_clock::now() - moved;
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, exitedWith(0));  // ended by itself, not by SIGPIPE
  // One tick is 0.3 s; the rest of the second is slack for a loaded machine.
  EXPECT_LT(took, reactionSlack * 1s);
  EXPECT_EQ(follower.standardError(), "");
}

}  // namespace
}  // namespace sf::test
