// Command lines, good and bad, against the real binary: the cases worked out here, those of
// the command-line fuzz corpus, and the --parent-pid values.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "testing/child_process.h"
#include "testing/command_line_input.h"
#include "testing/command_line_rule.h"
#include "testing/follower_binary.h"
#include "testing/follower_output.h"
#include "testing/follower_with_parent.h"
#include "testing/parent_bundle.h"
#include "testing/rejected_command_lines.h"

namespace sf::test {

using namespace std::chrono_literals;
namespace {

// The result of a command line: rejected, or accepted with the process id the follower is to
// watch (it stays while that process can be signalled, and ends at its first tick otherwise).
struct Expected {
  bool accepted = false;
  pid_t parent = 0;
};

struct Case {
  std::string name;
  ChildProcess::Options options;
  Expected expected;
};

class FaultsWithoutDisplayCommandLine : public ::testing::Test {
 protected:
  FaultsWithoutDisplayCommandLine() {
    std::filesystem::create_directory(xApp);
    std::ofstream(plainFile) << "x";
    std::ofstream(upperCase) << "x";
    std::filesystem::create_directory_symlink(bundle.path(), linkToBundle);
    std::filesystem::create_symlink(directory() + "/Gone.app", danglingLink);
  }

  static ChildProcess::Options options(std::vector<std::string> arguments) {
    return followerOptions(std::move(arguments), std::nullopt);
  }

  // Starts every case at once, then checks each: a rejected one ends with the usage message;
  // an accepted one writes "ready", and then, while the process it watches can be signalled,
  // the hidden line of its first tick and stays until its input closes, else nothing more.
  static void check(const std::vector<Case>& cases) {
    std::vector<std::unique_ptr<ChildProcess>> processes;
    std::vector<bool> aliveAtStart;
    for (const auto& c : cases) {
      aliveAtStart.push_back(c.expected.accepted && ::kill(c.expected.parent, 0) == 0);
      processes.push_back(std::make_unique<ChildProcess>(c.options));
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
      SCOPED_TRACE(cases[i].name + ": " + ::testing::PrintToString(cases[i].options.arguments));
      ChildProcess& process = *processes[i];
      if (!cases[i].expected.accepted) {
        EXPECT_EQ(process.readLinesUntilEnd(5s), std::vector<std::string>{});
        EXPECT_EQ(process.wait(), exitedWith(2));
        EXPECT_EQ(process.standardError(), usageMessage);
        continue;
      }
      EXPECT_EQ(process.readLine(), "ready");
      const bool alive = ::kill(cases[i].expected.parent, 0) == 0;
      if (alive != aliveAtStart[i]) {
        // A literal pid such as 812 belongs to whatever process the machine gave it, which
        // came or went during the case: only the start and a clean end can be checked.
        process.closeInput();
        EXPECT_EQ(process.wait(), exitedWith(0));
        continue;
      }
      if (alive) {
        EXPECT_EQ(process.readLine(), hiddenLine);
        EXPECT_TRUE(process.running());
        process.closeInput();
      }
      EXPECT_EQ(process.wait(), exitedWith(0));
      EXPECT_EQ(process.readLinesUntilEnd(1s), std::vector<std::string>{});
      EXPECT_EQ(process.standardError(), "");
    }
  }

  Case rejected(std::string name, std::vector<std::string> arguments) const {
    return {std::move(name), options(std::move(arguments)), {}};
  }
  Case accepted(std::string name, std::vector<std::string> arguments) const {
    return {std::move(name), options(std::move(arguments)), {true, ::getpid()}};
  }

  // The directory that holds the bundle and the other paths of the cases.
  const std::string& directory() const { return bundle.directory(); }

  const ParentBundle bundle;
  const std::string xApp = directory() + "/x.app";
  const std::string plainFile = directory() + "/Plain.app";
  const std::string upperCase = directory() + "/Upper.APP";
  const std::string linkToBundle = directory() + "/Link.app";
  const std::string danglingLink = directory() + "/Dangling.app";
};

TEST_F(FaultsWithoutDisplayCommandLine, BadCommandLinesGiveTheUsageMessageAndStatusTwo) {
  const CommandLinePaths paths{.bundle = bundle.path(),
                               .otherApp = xApp,
                               .upperCase = upperCase,
                               .directory = directory(),
                               .missing = directory() + "/Missing.app",
                               .dangling = danglingLink};
  std::vector<Case> cases;
  for (auto& [name, arguments] : rejectedCommandLines(paths)) {
    cases.push_back(rejected(std::move(name), std::move(arguments)));
  }
  check(cases);
}

TEST_F(FaultsWithoutDisplayCommandLine, GoodCommandLinesStartTheProcess) {
  check({
      accepted("existing plain file ending .app",
               {"--app-bundle", plainFile, "--permission", "screen"}),
      accepted("link to a bundle", {"--app-bundle", linkToBundle, "--permission", "screen"}),
      accepted("options the other way round",
               {"--permission", "accessibility", "--app-bundle", bundle.path()}),
      accepted("unknown arguments around", {"-v", "--app-bundle", bundle.path(), "--verbose",
                                            "--permission", "screen", "extra"}),
      accepted("later bad occurrences are not looked at",
               {"--app-bundle", bundle.path(), "--permission", "screen", "--app-bundle",
                "--permission", "--permission", "audio"}),
  });
}

// The corpus of the command-line fuzz check, each line with the outcome the check's rule
// gives it, run by the real binary.
TEST_F(FaultsWithoutDisplayCommandLine, FuzzCorpusCommandLinesAgainstTheRealBinary) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(SF_COMMAND_LINE_CORPUS)) {
    files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  ASSERT_GE(files.size(), 5u);

  std::vector<Case> cases;
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    CommandLineInput input = decodeCommandLineInput(bytes.str());
    std::vector<std::string>& arguments = input.arguments;
    const auto expected = expectedCommandLine(
        arguments, [&](const std::string& path) { return input.existing.contains(path); });
    // The bundle is made in this test's directory, where it exists exactly when the input
    // says it does; every element with its text takes the new path.
    const auto bundleText = valueAfter(arguments, "--app-bundle");
    if (bundleText && bundleText->ends_with(".app")) {
      const std::filesystem::path real = std::filesystem::path(directory()) / file.filename() /
                                         bundleText->substr(bundleText->front() == '/' ? 1 : 0);
      if (input.existing.contains(*bundleText)) {
        std::filesystem::create_directories(real);
      }
      std::replace(arguments.begin(), arguments.end(), *bundleText, real.string());
    }
    ChildProcess::Options runOptions{.arguments = arguments,
                                     .environment = {{"DISPLAY", std::nullopt}},
                                     .program = SF_FOLLOWER_BINARY};
    cases.push_back({file.filename().string(),
                     runOptions,
                     {expected.accepted, expected.parentPid.value_or(::getpid())}});
  }
  check(cases);
}

TEST_F(FaultsWithoutDisplayCommandLine, ParentPidValuesThatParseAreWatched) {
  const std::pair<std::string, pid_t> values[] = {{"812", 812},
                                                  {"+17", 17},
                                                  {"007", 7},
                                                  {"-0", 0},
                                                  {"-1", -1},
                                                  {"-2147483648", INT_MIN},
                                                  {"2147483647", INT_MAX},
                                                  {std::to_string(::getpid()), ::getpid()}};
  std::vector<Case> cases;
  for (const auto& [text, pid] : values) {
    auto arguments = acceptedArguments(bundle.path());
    arguments.insert(arguments.end(), {"--parent-pid", text});
    cases.push_back({text, options(arguments), {true, pid}});
  }
  check(cases);
}

TEST_F(FaultsWithoutDisplayCommandLine, ParentPidValuesThatDoNotParseGiveTheRealParent) {
  const std::vector<std::vector<std::string>> extras = {
      {"--parent-pid", ""},
      {"--parent-pid", "abc"},
      {"--parent-pid", "12x"},
      {"--parent-pid", " 12"},
      {"--parent-pid", "12 "},
      {"--parent-pid", "+"},
      {"--parent-pid", "-"},
      {"--parent-pid", "+-1"},
      {"--parent-pid", "2147483648"},
      {"--parent-pid", "-2147483649"},
      {"--parent-pid", "0x1F"},
      {"--parent-pid", "99999999999999999999"},
      {"--parent-pid"},
  };
  // Each follower's real parent is a shell of its own, which the test kills in the end.
  std::vector<std::unique_ptr<FollowerWithParent>> runs;
  for (const auto& extra : extras) {
    auto arguments = acceptedArguments(bundle.path());
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    runs.push_back(std::make_unique<FollowerWithParent>(options(arguments), /*passPid=*/false));
  }
  for (std::size_t i = 0; i < extras.size(); ++i) {
    SCOPED_TRACE(::testing::PrintToString(extras[i]));
    ChildProcess& parent = runs[i]->parent();
    // The first tick found the shell there: a follower that watched another process would
    // have ended at it without a line.
    EXPECT_EQ(parent.readLine(), "ready");
    EXPECT_EQ(parent.readLine(), hiddenLine);
    // The shell waits for the follower.
    EXPECT_TRUE(parent.running());
  }
  for (auto& run : runs) {
    run->killParent();
  }
  for (std::size_t i = 0; i < extras.size(); ++i) {
    SCOPED_TRACE(::testing::PrintToString(extras[i]));
    // Two ticks, and slack for a loaded machine.
    EXPECT_EQ(runs[i]->waitFollower(2s), exitedWith(0));
    EXPECT_EQ(runs[i]->parent().readLinesUntilEnd(1s), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace sf::test
