// The npm package as a user installs it: packed with `npm pack`, installed from its tarball into
// a project of its own, and used there by a parent (consumer/parent.js) that runs the helper the
// package carries on an Xvfb server managed by openbox, under a 25 px top bar, with a stand-in
// Settings window. The parent prints each event and each call to its stand-in panel window;
// each test is one way the helper ends, and what the package makes of it.

#include <gtest/gtest.h>
#include <signal.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "testing/desktop_session.h"
#include "testing/example_desktop.h"
#include "testing/follower_output.h"
#include "testing/parent_bundle.h"

namespace sf::test {

using namespace std::chrono_literals;
namespace {

using Lines = std::vector<std::string>;

// The facts of the session's end as the parent prints them.
struct End {
  std::string code = "0";
  std::string signal = "null";
  bool ready = true;
  bool closeWritten = false;
  bool lastLineHidden = false;
  bool killed = false;
};

std::string endLine(const End& end) {
  const auto flag = [](bool value) { return value ? "true" : "false"; };
  return "end code=" + end.code + " signal=" + end.signal + " ready=" + flag(end.ready) +
         " closeWritten=" + flag(end.closeWritten) + " lastLineHidden=" + flag(end.lastLineHidden) +
         " killed=" + flag(end.killed);
}

// A placement as the parent prints it: the event, then the window moved (and shown when it
// was hidden).
Lines shown(const std::string& at, bool wasHidden = true) {
  Lines lines{"placement " + at + " 368x264", "window setBounds " + at + " 368x264"};
  if (wasHidden) {
    lines.push_back("window showInactive");
  }
  return lines;
}

const Lines hidden{"hidden", "window hide"};

class NodePackageParent : public ::testing::Test {
 protected:
  // Starts the parent with these arguments, and so the helper; gives the helper's process id.
  pid_t startParent(const std::vector<std::string>& arguments) {
    std::vector<std::string> command{SF_NODE, SF_NODE_PACKAGE_PARENT};
    command.insert(command.end(), arguments.begin(), arguments.end());
    parent_ = std::make_unique<ChildProcess>(s_.session().onDisplay(command));
    const auto first = nextLine();
    const std::string prefix = "helper ";
    if (!first || !first->starts_with(prefix)) {
      ADD_FAILURE() << "the parent's first line: " << first.value_or("(none)");
      return -1;
    }
    return std::stoi(first->substr(prefix.size()));
  }

  // The helper reacts within a tick (0.3 s); the first lines also wait for Node.js to start.
  std::optional<std::string> nextLine(std::chrono::milliseconds timeout = 10s) {
    return parent_->readLine(timeout);
  }
  Lines nextLines(std::size_t count, std::chrono::milliseconds timeout = 10s) {
    Lines lines;
    while (lines.size() < count) {
      const auto line = nextLine(timeout);
      if (!line) {
        break;
      }
      lines.push_back(*line);
    }
    return lines;
  }

  // Whatever ended the helper, the parent prints nothing more and ends by itself, with
  // status 0 and nothing on standard error (no EPIPE, no unhandled error).
  void expectCleanEnd() {
    EXPECT_EQ(parent_->readLinesUntilEnd(10s), Lines{});
    EXPECT_EQ(parent_->wait(5s), exitedWith(0));
    EXPECT_EQ(parent_->standardError(), "");
  }

  // Settings followed, the panel shown at the first place.
  pid_t startFollowing() {
    settings_ = d_.openSettings({200, 100, 500, 400});
    const pid_t helper = startParent({bundle_.path()});
    EXPECT_EQ(nextLine(), "ready");
    EXPECT_EQ(nextLines(3), shown("332,328"));
    return helper;
  }

  ExampleDesktop d_;
  DesktopSession& s_ = d_.session();
  const ParentBundle bundle_;
  AppWindows settings_;
  std::unique_ptr<ChildProcess> parent_;
};

TEST_F(NodePackageParent, FollowsSettingsAndEndsTheHelperOnClose) {
  const auto settings = d_.openSettings({200, 100, 500, 400});
  const auto other = s_.open({"--class", "org.example.Other", "--geometry", "300x200+600+300"});
  d_.activate(settings);
  startParent({bundle_.path()});
  EXPECT_EQ(nextLine(), "ready");
  EXPECT_EQ(nextLines(3), shown("332,328"));
  d_.moveTo(settings, {280, 100, 500, 400});
  EXPECT_EQ(nextLines(2), shown("412,328", false));
  d_.activate(other);
  EXPECT_EQ(nextLines(2), hidden);
  d_.activate(settings);
  EXPECT_EQ(nextLines(3), shown("412,328"));

  ASSERT_TRUE(parent_->write("close\n"));
  // The helper writes nothing more on close: the package hides the panel at the end.
  Lines expected = hidden;
  expected.push_back(endLine({.closeWritten = true}));
  expected.push_back("closed");
  EXPECT_EQ(nextLines(4), expected);
  expectCleanEnd();
}

TEST_F(NodePackageParent, HidesThePanelWhenSettingsQuits) {
  auto settings = d_.openSettings({200, 40, 500, 200});
  startParent({bundle_.path()});
  EXPECT_EQ(nextLine(), "ready");
  EXPECT_EQ(nextLines(3), shown("332,248"));
  settings.end();
  Lines expected = hidden;
  expected.push_back(endLine({.lastLineHidden = true}));
  EXPECT_EQ(nextLines(3), expected);
  expectCleanEnd();
}

TEST_F(NodePackageParent, EndsWhenSettingsNeverCame) {
  startParent({bundle_.path()});
  EXPECT_EQ(nextLine(), "ready");
  EXPECT_EQ(nextLine(), "hidden");  // the panel was never shown: the window is left alone
  // The first look after 10 s gives up.
  EXPECT_EQ(nextLine(15s), endLine({.lastLineHidden = true}));
  expectCleanEnd();
}

TEST_F(NodePackageParent, ReportsARejectedCommandLine) {
  startParent({bundle_.directory() + "/Missing.app"});
  EXPECT_EQ(nextLine(), endLine({.code = "2", .ready = false}));
  // The usage message, as a JSON string: its one special character is the final line feed.
  const std::string usage = usageMessage.substr(0, usageMessage.size() - 1);
  EXPECT_EQ(nextLine(), "standard error \"" + usage + "\\n\"");
  expectCleanEnd();
}

TEST_F(NodePackageParent, EndsWhenTheParentProcessIsGone) {
  ChildProcess otherParent({.arguments = {"sleep", "60"}});
  const auto settings = d_.openSettings({200, 100, 500, 400});
  startParent({bundle_.path(), std::to_string(otherParent.pid())});
  // The parent pid given is not the process that owns the windows, but Settings is in front.
  EXPECT_EQ(nextLine(), "ready");
  EXPECT_EQ(nextLines(3), shown("332,328"));
  otherParent.signal(SIGKILL);
  ASSERT_TRUE(otherParent.wait(5s));
  Lines expected = hidden;
  expected.push_back(endLine({}));
  EXPECT_EQ(nextLines(3), expected);
  expectCleanEnd();
}

TEST_F(NodePackageParent, KillsAHelperThatDoesNotEndAfterClose) {
  const pid_t helper = startFollowing();
  ASSERT_EQ(::kill(helper, SIGSTOP), 0);
  ASSERT_TRUE(parent_->write("close\n"));
  // The parent's close timeout is 1 s.
  Lines expected = hidden;
  expected.push_back(
      endLine({.code = "null", .signal = "SIGKILL", .closeWritten = true, .killed = true}));
  expected.push_back("closed");
  EXPECT_EQ(nextLines(4), expected);
  expectCleanEnd();
}

struct Signal {
  int number;
  const char* name;

  friend void PrintTo(const Signal& signal, std::ostream* out) { *out << signal.name; }
};

class NodePackageSignal : public NodePackageParent, public ::testing::WithParamInterface<Signal> {};

TEST_P(NodePackageSignal, ReportsAHelperThatDiedOfASignal) {
  const pid_t helper = startFollowing();
  ASSERT_EQ(::kill(helper, GetParam().number), 0);
  Lines expected = hidden;
  expected.push_back(endLine({.code = "null", .signal = GetParam().name}));
  EXPECT_EQ(nextLines(3), expected);
  expectCleanEnd();
}

INSTANTIATE_TEST_SUITE_P(Signals, NodePackageSignal,
                         ::testing::Values(Signal{SIGTERM, "SIGTERM"}, Signal{SIGKILL, "SIGKILL"}),
                         [](const auto& signal) { return std::string(signal.param.name); });

}  // namespace
}  // namespace sf::test
