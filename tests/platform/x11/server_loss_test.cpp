// The X11 desktop without a server to talk to: none reachable, one that died, one that
// stopped answering.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <optional>
#include <thread>

#include "platform/x11/desktop_model.h"
#include "platform/x11/model/safety_net.h"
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
  letEventsArrive();
  expectNothing(first.desktop());
  letEventsArrive();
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

// A server stopped beyond the reply deadline is late, not gone: the applications of its last
// answer stand (checked anew for having ended), the rest answers nothing, and nothing waits for
// it again. Once it runs again the desktop answers from a new connection; once it died while
// stopped, it is gone and nothing stands.
TEST(X11ServerLoss, AStoppedServerIsLateUntilItAnswersOrDies) {
  for (const bool dies : {false, true}) {
    SCOPED_TRACE(dies ? "killed while stopped" : "resumed");
    DesktopSession s;
    const auto settings = s.open();
    s.activate(settings.window());
    expectSettings(s.desktop(), settings);

    std::optional<StoppedServer> stopped(std::in_place, s.session().server());
    // Nothing changed that the desktop knows of: it answers from its model, asking nothing.
    letEventsArrive();
    expectSettings(s.desktop(), settings);
    // The safety net's reading of the desktop is given up on after the reply deadline.
    std::this_thread::sleep_for(platform::x11::safetyNetInterval);
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(s.desktop().windowList(), Value()) << "given up after the reply deadline";
    // The deadline (2 s) and slack for a loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 5s);
    // Later looks try a new connection, which waits for the server on a thread of its own.
    for (int look = 0; look < 3; ++look) {
      letEventsArrive();
      EXPECT_EQ(pidsOf(s.desktop().runningApplications(settingsClass)),
                std::vector<platform::ProcessId>{settings.pid()});
      EXPECT_EQ(s.desktop().frontmostApplication(), std::nullopt);
      EXPECT_EQ(s.desktop().windowList(), Value());
      EXPECT_TRUE(s.desktop().screens().empty());
    }
    if (dies) {
      s.session().killServer();
      EXPECT_TRUE(waitUntil([&] { return s.desktop().runningApplications(settingsClass).empty(); }))
          << "the connection that waited for the server failed with it";
      letEventsArrive();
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
