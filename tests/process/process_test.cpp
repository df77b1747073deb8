// The real binary, run as a parent would run it.

#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>

#include "testing/follower_binary.h"
#include "testing/follower_output.h"
#include "testing/parent_bundle.h"

namespace sf::test {

using namespace std::chrono_literals;
namespace {

// Gives each test a bundle on disk for a command line that is accepted, and beside it a plain file
// whose name also ends in .app.
class FollowerProcessTest : public ::testing::Test {
 protected:
  // The body runs once both members exist, and the temporary stream closes the file at the end of
  // the statement, so the file is complete before a test starts.
  FollowerProcessTest() { std::ofstream(plainFile) << "x"; }

  std::vector<std::string> accepted(std::vector<std::string> extra = {}) const {
    std::vector<std::string> arguments = acceptedArguments(bundle.path());
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return arguments;
  }

  // Must stay declared before plainFile, whose initialiser asks it for the directory.
  const ParentBundle bundle;
  const std::string plainFile = bundle.directory() + "/Plain.app";
};

TEST_F(FollowerProcessTest, AcceptsBundlesThatAreDirectoriesOrPlainFiles) {
  for (const auto& path : {bundle.path(), plainFile}) {
    auto options = followerOptions({"--app-bundle", path, "--permission", "accessibility"});
    // This input is at its end from the start; the process must still write both lines before it
    // ends.
    options.inputFile = "/dev/null";
    ChildProcess process(options);
    EXPECT_EQ(process.readLinesUntilEnd(), (std::vector<std::string>{"ready", hiddenLine}));
    EXPECT_EQ(process.wait(), exitedWith(0));
    EXPECT_EQ(process.standardError(), "");
  }
}

TEST_F(FollowerProcessTest, EndsOnCloseWithOrWithoutCarriageReturn) {
  for (const char* close : {"close\n", "close\r\n", "close\nnever read\n"}) {
    ChildProcess process(followerOptions(accepted()));
    EXPECT_EQ(process.readLine(), "ready");
    EXPECT_EQ(process.readLine(), hiddenLine);
    // Both lines have been read by now, so the empty rest checked below shows that closing writes
    // no line of its own.
    ASSERT_TRUE(process.write(close));
    EXPECT_EQ(process.wait(), exitedWith(0)) << close;
    EXPECT_EQ(process.readLinesUntilEnd(), std::vector<std::string>{});
  }
}

TEST_F(FollowerProcessTest, IgnoresLinesThatAreNotClose) {
  ChildProcess process(followerOptions(accepted()));
  EXPECT_EQ(process.readLine(), "ready");
  // Near misses: a blank after or before the word, other case, an empty line, a carriage return
  // that is not at the end, and a last piece without its newline.
  ASSERT_TRUE(process.write("close \nCLOSE\n\n close\nclose\rx\nclos"));
  // Several ticks pass with the lines read and the process still there.
  EXPECT_EQ(process.wait(1s), std::nullopt);
  // The unfinished "clos" joins what follows into "closed", which does not close either.
  ASSERT_TRUE(process.write("ed\n"));
  EXPECT_EQ(process.wait(1s), std::nullopt);
  ASSERT_TRUE(process.write("close\n"));
  EXPECT_EQ(process.wait(), exitedWith(0));
  // One hidden line after some two seconds of ticks: a state that has not changed is not written
  // again.
  EXPECT_EQ(process.readLinesUntilEnd(), (std::vector<std::string>{hiddenLine}));
}

TEST_F(FollowerProcessTest, EndOfInputEndsTheProcess) {
  ChildProcess process(followerOptions(accepted()));
  EXPECT_EQ(process.readLine(), "ready");
  process.closeInput();
  EXPECT_EQ(process.wait(), exitedWith(0));
  // Only "ready" was read before the input closed, so the hidden line is still due here.
  EXPECT_EQ(process.readLinesUntilEnd(), (std::vector<std::string>{hiddenLine}));
}

TEST_F(FollowerProcessTest, ParentAlreadyGoneLeavesOnlyReady) {
  // Kept outside the block because the pid is needed after the child is reaped. The test counts on
  // the system not giving that pid to a new process at once.
  pid_t gone = 0;
  {
    ChildProcess parent({.arguments = {"true"}});
    ASSERT_EQ(parent.wait(), exitedWith(0));
    gone = parent.pid();
  }
  ChildProcess process(followerOptions(accepted({"--parent-pid", std::to_string(gone)})));
  // The first tick finds the parent gone and ends the process before any line about the panel.
  EXPECT_EQ(process.readLinesUntilEnd(), (std::vector<std::string>{"ready"}));
  EXPECT_EQ(process.wait(), exitedWith(0));
}

TEST_F(FollowerProcessTest, ParentDyingEndsTheProcessWithinTwoTicks) {
  ChildProcess parent({.arguments = {"sleep", "60"}});
  ChildProcess process(followerOptions(accepted({"--parent-pid", std::to_string(parent.pid())})));
  EXPECT_EQ(process.readLine(), "ready");
  EXPECT_EQ(process.readLine(), hiddenLine);
  // The process stays while the parent lives, so the end seen below comes from the kill.
  EXPECT_EQ(process.wait(1s), std::nullopt);
  parent.signal(SIGKILL);
  ASSERT_TRUE(parent.wait().has_value());  // reaped: a zombie could still be signalled
  // Two ticks are 0.6 s; the rest is slack for a loaded machine.
  EXPECT_EQ(process.wait(2s), exitedWith(0));
  EXPECT_EQ(process.readLinesUntilEnd(), std::vector<std::string>{});
}

TEST_F(FollowerProcessTest, WithoutSettingsEndsAtTheFirstTickAfterTenSeconds) {
  // Taken before the process starts, so the measured span covers its whole run and cannot fall
  // short of the ten seconds it counts itself.
  const auto started = std::chrono::steady_clock::now();
  ChildProcess process(followerOptions(accepted()));
  EXPECT_EQ(process.readLinesUntilEnd(20s), (std::vector<std::string>{"ready", hiddenLine}));
  EXPECT_EQ(process.wait(), exitedWith(0));
  EXPECT_GE(std::chrono::steady_clock::now() - started, 10s);
}

TEST_F(FollowerProcessTest, ParentThatStopsReadingEndsTheProcessWithoutASignal) {
  auto options = followerOptions(accepted());
  // Status 0 also rules out death by SIGPIPE, which would show as a signal and not as an exit
  // status.
  options.outputUnread = true;
  ChildProcess process(std::move(options));
  // Its first write fails; the process ends by itself, long before the grace period.
  EXPECT_EQ(process.wait(5s), exitedWith(0));
}

}  // namespace
}  // namespace sf::test
