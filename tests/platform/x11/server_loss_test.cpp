// The X11 desktop without a server to talk to: none reachable, one that died, one that
// stopped answering.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <optional>
#include <thread>

#include "platform/x11/connection.h"
#include "platform/x11/desktop_read.h"
#include "testing/desktop_session.h"
#include "testing/stopped_server.h"

namespace sf::test {

using namespace std::chrono_literals;
namespace {

// Every query of the desktop answers nothing.
void expectNothing(platform::Desktop& desktop) {
  EXPECT_TRUE(desktop.runningApplications(settingsClass).empty());
  EXPECT_EQ(desktop.frontmostApplication(), std::nullopt);
  EXPECT_EQ(desktop.windowList(), Value());
  EXPECT_TRUE(desktop.screens().empty());
}

// The queries answer what a session with one Settings window shows.
void expectSettings(platform::Desktop& desktop, const AppWindows& settings) {
  EXPECT_EQ(pidsOf(desktop.runningApplications(settingsClass)),
            std::vector<platform::ProcessId>{settings.pid()});
  EXPECT_EQ(desktop.frontmostApplication(), settings.pid());
  EXPECT_EQ(ownerPids(desktop.windowList()), std::vector<std::int64_t>{settings.pid()});
  EXPECT_EQ(desktop.screens().size(), 1u);
}

TEST(X11ServerLoss, WithoutAReachableDisplayEveryQueryAnswersNothing) {
  const std::optional<std::string> displays[] = {std::nullopt, "", ":65000", "nonsense:x"};
  for (const auto& display : displays) {
    SCOPED_TRACE(display.value_or("unset"));
    if (display) {
      ::setenv("DISPLAY", display->c_str(), 1);
    } else {
      ::unsetenv("DISPLAY");
    }
    const auto desktop = platform::makeDesktop();
    expectNothing(*desktop);
    expectNothing(*desktop);
  }
}

TEST(X11ServerLoss, AfterTheServerDiedQueriesAnswerNothingUntilAServerIsBack) {
  DesktopSession first;
  const auto settings = first.open();
  first.activate(settings.window());
  expectSettings(first.desktop(), settings);

  first.session().killServer();
  expectNothing(first.desktop());
  expectNothing(first.desktop());  // a new connection is tried, and fails

  // A server on another display: the desktop connects to it at its next query.
  XSession second;
  ::setenv("DISPLAY", second.display().c_str(), 1);
  AppWindows again(std::make_unique<ChildProcess>([&] {
    auto options = second.onDisplay({SF_SETTINGS_WINDOW});
    options.inputFile = "/dev/null";
    return options;
  }()));
  ASSERT_TRUE(waitUntil([&] {
    return pidsOf(first.desktop().runningApplications(settingsClass)) ==
           std::vector<platform::ProcessId>{again.pid()};
  }));
  ASSERT_TRUE(waitUntil([&] { return first.desktop().frontmostApplication() == again.pid(); }));
  // The window manager lists the window for stacking at a moment of its own.
  ASSERT_TRUE(waitUntil([&] {
    return ownerPids(first.desktop().windowList()) == std::vector<std::int64_t>{again.pid()};
  }));
  expectSettings(first.desktop(), again);
}

// A server stopped is first slow, then late, not gone. While its batch is unanswered the last
// look stands, and no query waits for it longer than a look's wait; once the batch is older
// than the reply deadline the server is late: the applications of its last look stand, the
// rest answers nothing. Once it runs again the desktop answers afresh; once it died while
// stopped, it is gone and nothing stands.
TEST(X11ServerLoss, AStoppedServerIsLateUntilItAnswersOrDies) {
  using Clock = std::chrono::steady_clock;
  using platform::x11::Connection;
  using platform::x11::DesktopReader;
  for (const bool dies : {false, true}) {
    SCOPED_TRACE(dies ? "killed while stopped" : "resumed");
    DesktopSession s;
    const auto settings = s.open();
    s.activate(settings.window());
    expectSettings(s.desktop(), settings);

    std::optional<StoppedServer> stopped(std::in_place, s.session().server());
    const auto asked = Clock::now();
    expectSettings(s.desktop(), settings);
    // The look's wait, and slack for a loaded machine.
    EXPECT_LT(Clock::now() - asked, DesktopReader::lookWait + 1s);
    ASSERT_TRUE(waitUntil([&] { return s.desktop().windowList() == Value(); }, 10s));
    EXPECT_GE(Clock::now() - asked, Connection::replyDeadline) << "late only after the deadline";
    for (int look = 0; look < 3; ++look) {
      const auto before = Clock::now();
      EXPECT_EQ(pidsOf(s.desktop().runningApplications(settingsClass)),
                std::vector<platform::ProcessId>{settings.pid()});
      EXPECT_EQ(s.desktop().frontmostApplication(), std::nullopt);
      EXPECT_EQ(s.desktop().windowList(), Value());
      EXPECT_TRUE(s.desktop().screens().empty());
      EXPECT_LT(Clock::now() - before, 1s) << "nothing waits for a late server";
    }
    if (dies) {
      s.session().killServer();
      EXPECT_TRUE(waitUntil([&] { return s.desktop().runningApplications(settingsClass).empty(); }))
          << "the connection that waited for the server failed with it";
      expectNothing(s.desktop());
    } else {
      stopped.reset();
      EXPECT_TRUE(waitUntil([&] { return s.desktop().frontmostApplication() == settings.pid(); }));
      expectSettings(s.desktop(), settings);
    }
  }
}

}  // namespace
}  // namespace sf::test
