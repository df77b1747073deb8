// The Settings window moved every few milliseconds for 20 s while it is followed.

#include <gtest/gtest.h>

#include <random>
#include <thread>

#include "platform/rect.h"
#include "testing/child_process.h"
#include "testing/follower_binary.h"
#include "testing/follower_output.h"
#include "testing/parent_bundle.h"
#include "testing/settings_desktop.h"

namespace sf::test {

using namespace std::chrono_literals;
namespace {

TEST(FaultsOnX11, FloodOfWindowMovesGivesWholeDistinctLinesAndEndsOnTheFinalPlace) {
  const ParentBundle bundle;
  SettingsDesktop desktop;  // 400 x 300 on a 960 x 600 screen

  ChildProcess follower(desktop.follower(acceptedArguments(bundle.path())));
  ASSERT_EQ(follower.readLine(), "ready");
  ASSERT_EQ(follower.readLine(), desktop.expectedLine());

  // Corners all over the screen and partly beyond it at every side, so that the panel is
  // pushed back at the left, the right and the bottom; some part of the window always stays
  // on the screen. The seed is fixed so that a failure can be replayed.
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> x(-350, 900);
  std::uniform_int_distribution<int> y(-60, 560);
  std::size_t moves = 0;
  const auto end = std::chrono::steady_clock::now() + 20s;
  while (std::chrono::steady_clock::now() < end) {
    desktop.client().moveFrame(desktop.window(), x(random), y(random));  // waits for the server
    ++moves;
    std::this_thread::sleep_for(2ms);
  }
  const Rect last = desktop.settledFrame();
  const std::string expected = expectedPlacementLine(last, desktop.workArea());
  // Four ticks for the follower to see where the window stopped.
  std::this_thread::sleep_for(1200ms);
  ASSERT_TRUE(follower.write("close\n"));
  EXPECT_EQ(follower.wait(), exitedWith(0));
  const auto lines = follower.readLinesUntilEnd(2s);

  // Every 20 ms at the least: the flood is a flood.
  EXPECT_GE(moves, 1000u);
  ASSERT_FALSE(lines.empty());
  std::size_t placements = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE("line " + std::to_string(i) + ": " + lines[i]);
    EXPECT_TRUE(isEventLine(lines[i]));
    // The window is active and on the screen throughout: always a placement.
    EXPECT_NE(lines[i], hiddenLine);
    placements += lines[i] != hiddenLine ? 1 : 0;
    if (i > 0) {
      EXPECT_NE(lines[i], lines[i - 1]);
    }
  }
  // About 66 ticks see the window somewhere new; a follower that stalled would write few.
  EXPECT_GE(placements, 10u);
  EXPECT_EQ(lines.back(), expected)
      << "frame (" << last.x << ", " << last.y << ", " << last.width << ", " << last.height << ")";
  EXPECT_EQ(follower.standardError(), "");
}

}  // namespace
}  // namespace sf::test
