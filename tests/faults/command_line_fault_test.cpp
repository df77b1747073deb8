// Command lines, good and bad, against the real binary: the cases worked out here, those of
// the command-line fuzz corpus, and the --parent-pid values.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "testing/child_process.h"
#include "testing/follower_binary.h"
#include "testing/follower_output.h"
#include "testing/follower_with_parent.h"
#include "testing/parent_bundle.h"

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

  // Starts every case at once, then checks each.
  static void check(const std::vector<Case>& cases) {
    std::vector<std::unique_ptr<ChildProcess>> processes;
    std::vector<bool> aliveAtStart;
    for (const auto& c : cases) {
      aliveAtStart.push_back(c.expected.accepted && ::kill(c.expected.parent, 0) == 0);
      processes.push_back(std::make_unique<ChildProcess>(c.options));
    }
    // Two ticks for those that stay to show that they do.
    std::this_thread::sleep_for(700ms);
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
  const std::string missing = directory() + "/Missing.app";
  check({
      rejected("bundle option last", {"--app-bundle"}),
      rejected("bundle option last after a permission", {"--permission", "screen", "--app-bundle"}),
      rejected("permission takes the next option as its word",
               {"--permission", "--app-bundle", xApp}),
      rejected("only the first permission counts",
               {"--app-bundle", bundle.path(), "--permission", "audio", "--permission", "screen"}),
      rejected("only the first bundle counts",
               {"--app-bundle", missing, "--permission", "screen", "--app-bundle", bundle.path()}),
      rejected("existing file ending .APP", {"--app-bundle", upperCase, "--permission", "screen"}),
      rejected("trailing slash", {"--app-bundle", bundle.path() + "/", "--permission", "screen"}),
      rejected("missing bundle", {"--app-bundle", missing, "--permission", "screen"}),
      rejected("dangling link", {"--app-bundle", danglingLink, "--permission", "screen"}),
      rejected("path beyond PATH_MAX",
               {"--app-bundle", "/" + std::string(8000, 'a') + ".app", "--permission", "screen"}),
      rejected("empty bundle", {"--app-bundle", "", "--permission", "screen"}),
      rejected("existing directory not ending .app",
               {"--app-bundle", directory(), "--permission", "screen"}),
      rejected("option in capitals", {"--APP-BUNDLE", bundle.path(), "--permission", "screen"}),
      rejected("option=value form", {"--app-bundle=" + bundle.path(), "--permission=screen"}),
      rejected("permission with a blank",
               {"--app-bundle", bundle.path(), "--permission", "screen "}),
      rejected("permission capitalised", {"--app-bundle", bundle.path(), "--permission", "Screen"}),
      rejected("permission in capitals", {"--app-bundle", bundle.path(), "--permission", "SCREEN"}),
      rejected("permission empty", {"--app-bundle", bundle.path(), "--permission", ""}),
      rejected("permission missing", {"--app-bundle", bundle.path()}),
      rejected("permission option last", {"--app-bundle", bundle.path(), "--permission"}),
      rejected("nothing", {}),
  });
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

// A process id as the option gives it: an optional sign and decimal digits, in 32 bits.
std::optional<pid_t> processId(const std::string& text) {
  const std::size_t first = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
  if (first == text.size() || !std::all_of(text.begin() + static_cast<long>(first), text.end(),
                                           [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  errno = 0;
  const long long value = std::strtoll(text.c_str(), nullptr, 10);
  if (errno == ERANGE || value < INT_MIN || value > INT_MAX) {
    return std::nullopt;
  }
  return static_cast<pid_t>(value);
}

TEST_F(FaultsWithoutDisplayCommandLine, FuzzCorpusCommandLinesAgainstTheRealBinary) {
  // The corpus files: one byte whose bit i says that argument i (i < 8) names an existing
  // path, then the argument vector, NUL between elements, element 0 the program name. These
  // paths exist whatever the byte says, as the command-line fuzz check has it.
  const std::set<std::string> alwaysExisting = {"/Applications/Parent.app", "Parent.app", ".app",
                                                "/tmp/Parent.APP", "/tmp"};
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
    const std::string data = bytes.str();
    const auto existing = data.empty() ? 0 : static_cast<unsigned char>(data[0]);
    std::vector<std::string> arguments(1);
    for (const char c : data.empty() ? std::string() : data.substr(1)) {
      if (c == '\0') {
        arguments.emplace_back();
      } else {
        arguments.back().push_back(c);
      }
    }
    const auto valueOf = [&](const std::string& name) -> std::optional<std::string> {
      const auto found = std::find(arguments.begin(), arguments.end(), name);
      if (found == arguments.end() || found + 1 == arguments.end()) {
        return std::nullopt;
      }
      return *(found + 1);
    };
    const auto bundleText = valueOf("--app-bundle");
    const auto permission = valueOf("--permission");
    bool exists = bundleText && alwaysExisting.contains(*bundleText);
    for (std::size_t i = 0; i < 8 && i < arguments.size(); ++i) {
      exists = exists || (((existing >> i) & 1) != 0 && bundleText && arguments[i] == *bundleText);
    }
    const bool accepted = bundleText && bundleText->ends_with(".app") && exists && permission &&
                          (*permission == "screen" || *permission == "accessibility");
    // The bundle is made in this test's directory, where it exists exactly when the corpus
    // says it does; every element with its text takes the new path.
    if (bundleText && bundleText->ends_with(".app")) {
      const std::filesystem::path real = std::filesystem::path(directory()) / file.filename() /
                                         bundleText->substr(bundleText->front() == '/' ? 1 : 0);
      if (exists) {
        std::filesystem::create_directories(real);
      }
      std::replace(arguments.begin(), arguments.end(), *bundleText, real.string());
    }
    ChildProcess::Options runOptions{.arguments = arguments,
                                     .environment = {{"DISPLAY", std::nullopt}},
                                     .program = SF_FOLLOWER_BINARY};
    const auto pid = processId(valueOf("--parent-pid").value_or(""));
    cases.push_back({file.filename().string(), runOptions, {accepted, pid.value_or(::getpid())}});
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
  std::this_thread::sleep_for(700ms);
  for (std::size_t i = 0; i < extras.size(); ++i) {
    SCOPED_TRACE(::testing::PrintToString(extras[i]));
    ChildProcess& parent = runs[i]->parent();
    EXPECT_EQ(parent.readLine(), "ready");
    EXPECT_EQ(parent.readLine(), hiddenLine);
    // The shell waits for the follower: it still runs two ticks on.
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
