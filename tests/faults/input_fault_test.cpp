// Standard input that is gone at start, a gigabyte without a line feed, and a flood of lines.

#include <gtest/gtest.h>

#include <iostream>

#include "testing/child_process.h"
#include "testing/follower_binary.h"
#include "testing/follower_output.h"
#include "testing/parent_bundle.h"
#include "testing/peak_resident.h"
#include "testing/settings_desktop.h"

namespace sf::test {

using namespace std::chrono_literals;
namespace {

class InputFaults {
 protected:
  const ParentBundle bundle;
};

class FaultsWithoutDisplayInput : public InputFaults, public ::testing::Test {};

TEST_F(FaultsWithoutDisplayInput, StandardInputGoneAtStartGivesTheFirstEventAndEnds) {
  // A pipe closed at once, /dev/null, and no descriptor 0 at all (a failed read).
  auto closedPipe = followerOptions(acceptedArguments(bundle.path()), std::nullopt);
  auto devNull = closedPipe;
  devNull.inputFile = "/dev/null";
  auto noDescriptor = closedPipe;
  noDescriptor.arguments.insert(noDescriptor.arguments.begin(),
                                {"sh", "-c", "exec \"$@\" <&-", "sh"});
  const std::pair<const char*, ChildProcess::Options> cases[] = {
      {"closed pipe", closedPipe}, {"/dev/null", devNull}, {"descriptor 0 closed", noDescriptor}};
  for (const auto& [name, options] : cases) {
    SCOPED_TRACE(name);
    ChildProcess follower(options);
    follower.closeInput();
    EXPECT_EQ(follower.readLinesUntilEnd(5s), (std::vector<std::string>{"ready", hiddenLine}));
    // Long before the grace period: the end of input ended it.
    EXPECT_EQ(follower.wait(1s), exitedWith(0));
    EXPECT_EQ(follower.standardError(), "");
  }
}

// The follower on a desktop where it follows Settings, so that it would run until its lifetime
// ends unless its input ends it.
class FaultsOnX11Input : public InputFaults, public ::testing::Test {
 protected:
  // Writes `block` `times` times.
  static void writeRepeated(ChildProcess& follower, const std::string& block, std::size_t times) {
    for (std::size_t i = 0; i < times; ++i) {
      ASSERT_TRUE(follower.write(block)) << "the follower stopped reading after " << i << " blocks";
    }
  }

  // The peak resident size of a run that follows the same window and the same move, ended by
  // "close" at once: the figure the runs below are held to.
  long baselineMaxRss(int x, int y) {
    ChildProcess follower(desktop.follower(acceptedArguments(bundle.path())));
    EXPECT_EQ(follower.readLine(), "ready");
    EXPECT_EQ(follower.readLine(), desktop.expectedLine());
    desktop.moveTo(x, y);
    std::vector<std::string> lines;
    EXPECT_TRUE(readUntil(follower, desktop.expectedLine(), lines));
    const long peak = peakResidentKiB(follower.pid());
    EXPECT_TRUE(follower.write("close\n"));
    EXPECT_EQ(follower.wait(), exitedWith(0));
    return peak;
  }

  // The bound on memory: LineReader keeps at most maxLineLength (64 KiB) of a line and one
  // chunk (4 KiB); with the string's growth that is below 200 KiB over the baseline. 1 MiB
  // leaves room for page-sized noise and stays far below what a reader keeping the input
  // would need (1 GiB, or 140 MB of long lines).
  [[maybe_unused]] static constexpr long allowedGrowthKiB = 1024;

  // After "close": the process ends cleanly with nothing more written, and its peak memory
  // while the input flowed stayed within the bound.
  static void expectCleanEndWithin(ChildProcess& follower, long peak, long baseline) {
    EXPECT_EQ(follower.wait(5s), exitedWith(0));
    EXPECT_EQ(follower.readLinesUntilEnd(1s), std::vector<std::string>{});
    EXPECT_EQ(follower.standardError(), "");
    std::cout << "peak resident size " << peak << " KiB, baseline " << baseline << " KiB\n";
#ifdef SF_UNSANITIZED
    EXPECT_LE(peak, baseline + allowedGrowthKiB) << "baseline " << baseline << " KiB";
#else
    (void)peak;  // the sanitizers' own allocations and quarantine make the figures meaningless
    (void)baseline;
#endif
  }

  SettingsDesktop desktop;
};

TEST_F(FaultsOnX11Input, GigabyteWithoutLineFeedKeepsMemoryBoundedAndTheProcessFollowing) {
  const long baseline = baselineMaxRss(120, 80);

  ChildProcess follower(desktop.follower(acceptedArguments(bundle.path())));
  ASSERT_EQ(follower.readLine(), "ready");
  ASSERT_EQ(follower.readLine(), desktop.expectedLine());

  // 1 GiB of one line, made on the fly in blocks of 1 MiB; "close" hides in it too.
  std::string block(1 << 20, 'x');
  block.replace(4096, 5, "close");
  writeRepeated(follower, block, 512);
  // Half way through the line the follower still follows the window.
  desktop.moveTo(220, 140);
  std::vector<std::string> lines;
  ASSERT_TRUE(readUntil(follower, desktop.expectedLine(), lines));
  EXPECT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
  writeRepeated(follower, block, 512);
  EXPECT_TRUE(follower.running());
  const long peak = peakResidentKiB(follower.pid());

  // The long line ends; "close" on a line of its own ends the process, with its input open.
  ASSERT_TRUE(follower.write("\nclose\n"));
  expectCleanEndWithin(follower, peak, baseline);
}

TEST_F(FaultsOnX11Input, FloodOfLinesKeepsMemoryBoundedAndEndsOnClose) {
  const long baseline = baselineMaxRss(120, 80);

  ChildProcess follower(desktop.follower(acceptedArguments(bundle.path())));
  ASSERT_EQ(follower.readLine(), "ready");
  ASSERT_EQ(follower.readLine(), desktop.expectedLine());

  // A million short lines, none of them "close": near misses, empty lines, carriage returns.
  std::string shortLines;
  for (const char* line :
       {"close ", " close", "CLOSE", "clos", "closed", "", "\r", "close\r\r", "x", "close\t"}) {
    shortLines += std::string(line) + "\n";
  }
  std::string block;
  for (int i = 0; i < 1000; ++i) {
    block += shortLines;
  }
  writeRepeated(follower, block, 100);  // 100 * 1000 * 10 lines

  desktop.moveTo(220, 140);
  std::vector<std::string> lines;
  ASSERT_TRUE(readUntil(follower, desktop.expectedLine(), lines));
  EXPECT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);

  // 2000 lines longer than 64 KiB, each of another length, and lines whose first 64 KiB are
  // followed by "close": the cut-off rest of a line is no line of its own.
  for (std::size_t i = 0; i < 2000; ++i) {
    ASSERT_TRUE(follower.write(std::string(65536 + 1 + i * 3, 'y') + "\n"));
    ASSERT_TRUE(follower.write(std::string(65536, 'z') + "close\n"));
  }
  EXPECT_TRUE(follower.running());
  const long peak = peakResidentKiB(follower.pid());

  ASSERT_TRUE(follower.write("close\n"));
  expectCleanEndWithin(follower, peak, baseline);
}

}  // namespace
}  // namespace sf::test
