// A following run of the real binary under valgrind's memcheck.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "testing/child_process.h"
#include "testing/follower_binary.h"
#include "testing/follower_output.h"
#include "testing/parent_bundle.h"
#include "testing/settings_desktop.h"

namespace sf::test {

using namespace std::chrono_literals;
namespace {

#ifdef SF_VALGRIND

std::string contents(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(FaultsUnderValgrind, FollowingRunHasNoMemoryErrorAndNoLeak) {
  const ParentBundle bundle;
  const std::string log = bundle.directory() + "/memcheck.log";
  SettingsDesktop desktop;

  auto options = desktop.follower(acceptedArguments(bundle.path()));
  // Still reachable blocks are fine: the application object is never destroyed.
  options.arguments.insert(options.arguments.begin(),
                           {SF_VALGRIND, "--error-exitcode=99", "--leak-check=full",
                            "--errors-for-leak-kinds=definite,indirect,possible",
                            "--show-leak-kinds=definite,indirect,possible",
                            "--suppressions=" SF_VALGRIND_SUPPRESSIONS, "--log-file=" + log});
  const auto started = std::chrono::steady_clock::now();
  ChildProcess follower(options);
  ASSERT_EQ(follower.readLine(60s), "ready") << contents(log);
  // Under memcheck, on a loaded machine, the connection's set-up may outlast the wait the first
  // tick gives it: that tick then hides the panel, and the placement comes at a later one.
  std::vector<std::string> first;
  ASSERT_TRUE(readUntil(follower, desktop.expectedLine(), first, 30s))
      << ::testing::PrintToString(first) << contents(log);
  EXPECT_TRUE(first.size() == 1 || (first.size() == 2 && first[0] == hiddenLine))
      << ::testing::PrintToString(first);

  // A move every 4 s, each followed, until 20 s have passed.
  const std::pair<int, int> places[] = {{300, 200}, {600, 50}, {-120, 330}, {520, 290}, {40, 40}};
  for (const auto& [x, y] : places) {
    std::this_thread::sleep_for(4s);
    desktop.moveTo(x, y);
    std::vector<std::string> lines;
    EXPECT_TRUE(readUntil(follower, desktop.expectedLine(), lines, 10s))
        << ::testing::PrintToString(lines);
    EXPECT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
  }
  std::this_thread::sleep_until(started + 21s);

  // Settings closes its window and ends: the hidden event, then the end.
  desktop.client().close(desktop.window());
  EXPECT_EQ(follower.readLinesUntilEnd(60s), std::vector<std::string>{hiddenLine});
  EXPECT_EQ(follower.wait(60s), exitedWith(0)) << contents(log);
  EXPECT_EQ(follower.standardError(), "");
  // Leaks of the kinds named count as errors, so this covers them too.
  const std::string report = contents(log);
  EXPECT_NE(report.find("ERROR SUMMARY: 0 errors"), std::string::npos) << report;
}

#endif

}  // namespace
}  // namespace sf::test
