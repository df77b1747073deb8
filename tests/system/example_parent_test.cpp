// The example parents (examples/parent.py, examples/parent.js, and examples/parent.cpp with
// the C++ client library) as their users run them: each
// starts the real settings-follower on an Xvfb server managed by openbox, under a 25 px top bar,
// with a stand-in Settings window, and prints what it does with the panel, both in the same
// words. A line on its standard input stands for the grant.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "testing/desktop_session.h"
#include "testing/example_desktop.h"
#include "testing/parent_bundle.h"

namespace sf::test {

using namespace std::chrono_literals;
namespace {

// An example parent: the interpreter that runs it and its script, or the program alone.
struct Parent {
  const char* name;
  const char* interpreter;
  const char* script = nullptr;

  friend void PrintTo(const Parent& parent, std::ostream* out) { *out << parent.name; }
};

const Parent parents[] = {
    {"Python", SF_PYTHON, SF_PYTHON_PARENT},
    {"Node", SF_NODE, SF_NODE_PARENT},
    {"Cpp", SF_CPP_PARENT},
};

class ExampleParent : public ::testing::TestWithParam<Parent> {
 protected:
  ChildProcess& startParent() {
    std::vector<std::string> command{GetParam().interpreter};
    if (GetParam().script != nullptr) {
      command.emplace_back(GetParam().script);
    }
    command.insert(command.end(), {SF_FOLLOWER_BINARY, bundle_.path()});
    parent_ = std::make_unique<ChildProcess>(s_.session().onDisplay(std::move(command)));
    return *parent_;
  }

  // The parent's next line: the helper reacts within a tick (0.3 s); the first line also
  // waits for the interpreter to start.
  std::optional<std::string> nextLine() { return parent_->readLine(10s); }

  // Whatever ended the helper, the parent prints nothing more, ends with status 0 and writes
  // nothing on standard error (no BrokenPipeError or EPIPE from a helper that ended first).
  void expectCleanEnd() {
    EXPECT_EQ(parent_->readLinesUntilEnd(10s), std::vector<std::string>{});
    EXPECT_EQ(parent_->wait(5s), exitedWith(0));
    EXPECT_EQ(parent_->standardError(), "");
  }

  ExampleDesktop d_;
  DesktopSession& s_ = d_.session();
  const ParentBundle bundle_;
  std::unique_ptr<ChildProcess> parent_;
};

TEST_P(ExampleParent, FollowsSettingsAndClosesTheHelperOnTheGrant) {
  const auto settings = d_.openSettings({200, 100, 500, 400});
  const auto other = s_.open({"--class", "org.example.Other", "--geometry", "300x200+600+300"});
  d_.activate(settings);
  startParent();
  EXPECT_EQ(nextLine(), "helper ready");
  // Right edges aligned (700 - 368); no room below the window, so 8 px above the bottom of
  // the screen (600 - 8 - 264).
  EXPECT_EQ(nextLine(), "show panel at 332,328 size 368x264");
  d_.moveTo(settings, {280, 100, 500, 400});
  EXPECT_EQ(nextLine(), "show panel at 412,328 size 368x264");
  d_.activate(other);
  EXPECT_EQ(nextLine(), "hide panel");
  d_.activate(settings);
  EXPECT_EQ(nextLine(), "show panel at 412,328 size 368x264");

  ASSERT_TRUE(parent_->write("granted\n"));
  EXPECT_EQ(nextLine(), "permission granted: closing the helper");
  // The helper writes no line on close: the parent hides the panel at the end of its output.
  EXPECT_EQ(nextLine(), "hide panel");
  EXPECT_EQ(nextLine(), "helper ended, status 0");
  expectCleanEnd();
}

TEST_P(ExampleParent, HidesThePanelAndReapsTheHelperWhenSettingsQuits) {
  auto settings = d_.openSettings({200, 40, 500, 200});
  startParent();
  EXPECT_EQ(nextLine(), "helper ready");
  // Room below the window: 8 px under its bottom edge (240 + 8).
  EXPECT_EQ(nextLine(), "show panel at 332,248 size 368x264");
  settings.end();  // killed: its windows go with its connection
  EXPECT_EQ(nextLine(), "hide panel");
  EXPECT_EQ(nextLine(), "helper ended, status 0");
  expectCleanEnd();
}

INSTANTIATE_TEST_SUITE_P(Parents, ExampleParent, ::testing::ValuesIn(parents),
                         [](const auto& parent) { return std::string(parent.param.name); });

}  // namespace
}  // namespace sf::test
