// The settings-follower binary as its parent runs it, following stand-in Settings windows on
// an Xvfb server managed by openbox, with a top panel reserving 25 px of the screen. The test
// process is the follower's parent: windows it opens itself are the parent's windows.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "testing/desktop_session.h"
#include "testing/follower_output.h"
#include "testing/parent_bundle.h"

namespace sf::test {

using namespace std::chrono_literals;
namespace {

// The work area of a 600 px high screen under the top panel, as a visible frame.
Rect belowPanel(double x, double width) {
  return {x, 25, width, 575};
}

struct Layout {
  int width = 960;                                 // of the X screen, which is 600 px high
  std::vector<std::vector<std::string>> monitors;  // xrandr --setmonitor arguments
};

class FollowerOnX11 : public ::testing::Test {
 protected:
  explicit FollowerOnX11(const Layout& layout = {}) : s_({.width = layout.width}) {
    s_.setMonitors(layout.monitors);
    const std::string width = std::to_string(layout.width);
    panel_ = s_.open({"--class", "org.example.Panel", "--type", "dock", "--geometry",
                      width + "x25+0+0", "--strut-top", "25"});
    const std::vector<std::uint32_t> workArea{0, 25, static_cast<std::uint32_t>(layout.width), 575};
    if (!waitUntil(
            [&] { return client().property32(client().root(), "_NET_WORKAREA") == workArea; })) {
      throw std::runtime_error("the panel did not reserve its strip");
    }
  }

  // Whatever ends the follower in a test, nothing follows the lines the test expected, and
  // at the end of its input a follower that still runs ends with status 0.
  void TearDown() override {
    if (!follower_) {
      return;
    }
    follower_->closeInput();
    EXPECT_EQ(follower_->readLinesUntilEnd(5s), std::vector<std::string>{});
    EXPECT_EQ(follower_->wait(5s), exitedWith(0));
    EXPECT_EQ(follower_->standardError(), "");
  }

  XClient& client() { return s_.client(); }

  // Settings' windows (settings-window arguments, --next for further windows of the process),
  // the first one's outer frame moved to `frame`.
  AppWindows openSettings(const Rect& frame, std::vector<std::string> arguments = {}) {
    AppWindows settings = s_.open(std::move(arguments));
    placeFrame(settings.window(), frame);
    return settings;
  }

  void placeFrame(xcb_window_t window, const Rect& frame) {
    client().moveResizeFrame(window, frame);
    if (!waitUntil([&] { return client().outerFrame(window) == frame; })) {
      throw std::runtime_error("the frame did not land at " + ::testing::PrintToString(frame) +
                               " but at " + ::testing::PrintToString(client().outerFrame(window)));
    }
  }

  // A window of the test process, the follower's parent.
  xcb_window_t openParentWindow() {
    const xcb_window_t window = client().createWindow({0, 0, 300, 200});
    client().setProperty32(window, "_NET_WM_PID", "CARDINAL",
                           {static_cast<std::uint32_t>(::getpid())});
    const bool managed = waitUntil([&] {
      return contains(client().property32(client().root(), "_NET_CLIENT_LIST"), window) &&
             client().viewable(window);
    });
    if (!managed) {
      throw std::runtime_error("the window manager did not take the parent's window on");
    }
    return window;
  }

  // Waits until the window manager made the window the active one, on screen and above every
  // window but the panel.
  void activate(xcb_window_t window) {
    client().activate(window);
    const bool done = waitUntil([&] {
      auto stacking = client().property32(client().root(), "_NET_CLIENT_LIST_STACKING");
      std::erase(stacking, panel_.window());
      return client().property32(client().root(), "_NET_ACTIVE_WINDOW") ==
                 std::vector<std::uint32_t>{window} &&
             client().viewable(window) && !stacking.empty() && stacking.back() == window;
    });
    if (!done) {
      throw std::runtime_error("the window manager did not activate the window");
    }
  }

  // Starts the follower with the test process as its parent; the test reads every line.
  ChildProcess& startFollower() {
    follower_ = std::make_unique<ChildProcess>(
        s_.session().onDisplay({SF_FOLLOWER_BINARY, "--app-bundle", bundle_.path(), "--permission",
                                "screen", "--parent-pid", std::to_string(::getpid())}));
    return *follower_;
  }

  // The next line, written within a few ticks.
  std::optional<std::string> nextLine() { return follower_->readLine(3s); }
  // No line within 1 s, more than three ticks.
  void expectNoLine() { EXPECT_EQ(follower_->readLine(1s), std::nullopt); }

  DesktopSession s_;
  AppWindows panel_;
  const ParentBundle bundle_;
  std::unique_ptr<ChildProcess> follower_;
};

TEST_F(FollowerOnX11, WritesReadyThenThePanelBelowTheActiveSettingsWindow) {
  const auto settings = openSettings({200, 100, 500, 400});
  activate(settings.window());
  startFollower();
  EXPECT_EQ(nextLine(), "ready");
  // No room below the window: the panel stands 8 px above the bottom of the screen.
  EXPECT_EQ(nextLine(), R"({"height":264,"visible":true,"width":368,"x":332,"y":328})");
  expectNoLine();
}

TEST_F(FollowerOnX11, WritesOneLinePerNewPositionOfTheWindow) {
  const Rect frames[] = {
      {200, 100, 500, 400},  // the first position
      {250, 100, 500, 400},  // 50 px to the right
      {200, 40, 500, 200},   // room below: 8 px below the window
      {20, 100, 320, 200},   // pushed back at the left edge of the screen
      {700, 60, 500, 200},   // partly off the screen: pushed back at its right edge
      {700, 60, 500, 200},   // unchanged: no line
      {200, 100, 500, 400},  // back
  };
  const auto settings = openSettings(frames[0]);
  activate(settings.window());
  startFollower();
  ASSERT_EQ(nextLine(), "ready");
  std::optional<Rect> previous;
  for (const Rect& frame : frames) {
    SCOPED_TRACE(::testing::PrintToString(frame));
    placeFrame(settings.window(), frame);
    if (previous == frame) {
      expectNoLine();
    } else {
      EXPECT_EQ(nextLine(), expectedPlacementLine(frame, belowPanel(0, 960)));
    }
    previous = frame;
  }
  expectNoLine();
}

TEST_F(FollowerOnX11, ShowsThePanelWhileSettingsOrTheParentIsFrontmost) {
  const Rect frame{200, 100, 500, 400};
  const auto other = s_.open({"--class", "org.example.Other", "--geometry", "400x300+450+150"});
  const xcb_window_t parent = openParentWindow();
  const auto settings = openSettings(frame);
  activate(settings.window());
  startFollower();
  ASSERT_EQ(nextLine(), "ready");
  const std::string shown = expectedPlacementLine(frame, belowPanel(0, 960));
  ASSERT_EQ(nextLine(), shown);

  const struct {
    const char* name;
    xcb_window_t window;
    std::string line;
  } steps[] = {
      {"another application", other.window(), hiddenLine},
      {"the parent, Settings behind it", parent, shown},
      {"another application again", other.window(), hiddenLine},
      {"Settings", settings.window(), shown},
      {"the parent again", parent, ""},  // still shown: no line
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    activate(step.window);
    if (step.line.empty()) {
      expectNoLine();
    } else {
      EXPECT_EQ(nextLine(), step.line);
    }
  }
}

TEST_F(FollowerOnX11, HidesThePanelWhileSettingsIsMinimisedAndEndsWhenSettingsCloses) {
  const Rect frame{200, 100, 500, 400};
  const xcb_window_t parent = openParentWindow();
  const auto settings = openSettings(frame);
  activate(settings.window());
  auto& follower = startFollower();
  ASSERT_EQ(nextLine(), "ready");
  const std::string shown = expectedPlacementLine(frame, belowPanel(0, 960));
  ASSERT_EQ(nextLine(), shown);

  client().minimise(settings.window());
  ASSERT_TRUE(waitUntil([&] { return !client().viewable(settings.window()); }));
  EXPECT_EQ(nextLine(), hiddenLine);
  activate(parent);  // the parent frontmost does not bring a minimised window back
  expectNoLine();

  activate(settings.window());  // restored
  EXPECT_EQ(nextLine(), shown);

  client().close(settings.window());
  EXPECT_EQ(settings.process->wait(10s), exitedWith(0));
  EXPECT_EQ(nextLine(), hiddenLine);
  EXPECT_EQ(follower.readLinesUntilEnd(3s), std::vector<std::string>{});
  EXPECT_EQ(follower.wait(1s), exitedWith(0)) << "ended by itself, its input still open";
}

TEST_F(FollowerOnX11, EndsWhenTheServerIsGoneAsWhenSettingsIsGone) {
  const Rect frame{200, 100, 500, 400};
  const auto settings = openSettings(frame);
  activate(settings.window());
  auto& follower = startFollower();
  ASSERT_EQ(nextLine(), "ready");
  ASSERT_EQ(nextLine(), expectedPlacementLine(frame, belowPanel(0, 960)));

  s_.session().killServer();
  EXPECT_EQ(nextLine(), hiddenLine);
  EXPECT_EQ(follower.readLinesUntilEnd(3s), std::vector<std::string>{});
  EXPECT_EQ(follower.wait(1s), exitedWith(0)) << "ended by itself, its input still open";
}

// Two 960x600 monitors side by side, the left one primary, under one panel.
class FollowerOnTwoMonitors : public FollowerOnX11 {
 protected:
  FollowerOnTwoMonitors()
      : FollowerOnX11({.width = 1920,
                       .monitors = {{"*L", "960/254x600/159+0+0", "screen"},
                                    {"R", "960/254x600/159+960+0", "none"}}}) {}
};

TEST_F(FollowerOnTwoMonitors, KeepsThePanelOnTheMonitorShowingMostOfTheWindow) {
  const struct {
    const char* name;
    Rect frame;
    Rect visible;  // of the monitor that must be chosen
  } cases[] = {
      {"wholly on the right", {1300, 100, 500, 400}, belowPanel(960, 960)},
      // The panel's right edge at 1320 would leave it 8 px on the left monitor.
      {"mostly on the left", {500, 100, 520, 200}, belowPanel(0, 960)},
      {"mostly on the right", {800, 100, 520, 200}, belowPanel(960, 960)},
      // The right monitor would take the panel at 842.
      {"half on each: the primary", {710, 100, 500, 200}, belowPanel(0, 960)},
  };
  const auto settings = openSettings(cases[0].frame);
  activate(settings.window());
  startFollower();
  ASSERT_EQ(nextLine(), "ready");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    placeFrame(settings.window(), c.frame);
    EXPECT_EQ(nextLine(), expectedPlacementLine(c.frame, c.visible));
  }
  expectNoLine();
}

// Settings' main window at (200,100,500,400) and, in front of it, another window of the
// same process.
struct FrontWindow {
  const char* name;
  std::vector<std::string> arguments;  // settings-window options of the front window
  Rect frame;
  bool chosen;  // it, rather than the main window, decides where the panel goes
};

void PrintTo(const FrontWindow& w, std::ostream* os) {
  *os << w.name;
}

std::string testName(const ::testing::TestParamInfo<FrontWindow>& row) {
  std::string name = row.param.name;
  std::replace(name.begin(), name.end(), ' ', '_');
  return name;
}

class FollowerWithTwoSettingsWindows : public FollowerOnX11,
                                       public ::testing::WithParamInterface<FrontWindow> {};

TEST_P(FollowerWithTwoSettingsWindows, FollowsTheFrontMostWideWindowOnTheOrdinaryLayer) {
  const Rect mainFrame{200, 100, 500, 400};
  const FrontWindow& front = GetParam();
  std::vector<std::string> arguments{"--next"};
  arguments.insert(arguments.end(), front.arguments.begin(), front.arguments.end());
  const auto settings = openSettings(mainFrame, arguments);
  ASSERT_EQ(settings.windows.size(), 2u);
  const xcb_window_t main = settings.windows[0], frontWindow = settings.windows[1];
  placeFrame(frontWindow, front.frame);
  // In front of the main window and Settings active, whichever of its windows has the focus.
  client().activate(frontWindow);
  ASSERT_TRUE(waitUntil([&] {
    const auto stacking = client().property32(client().root(), "_NET_CLIENT_LIST_STACKING");
    const auto active = client().property32(client().root(), "_NET_ACTIVE_WINDOW");
    const auto at = [&](xcb_window_t w) { return std::find(stacking.begin(), stacking.end(), w); };
    return at(main) < at(frontWindow) && at(frontWindow) != stacking.end() && active.size() == 1 &&
           (active[0] == main || active[0] == frontWindow);
  }));

  startFollower();
  EXPECT_EQ(nextLine(), "ready");
  EXPECT_EQ(nextLine(),
            expectedPlacementLine(front.chosen ? front.frame : mainFrame, belowPanel(0, 960)));
  expectNoLine();
}

INSTANTIATE_TEST_SUITE_P(
    FrontWindows, FollowerWithTwoSettingsWindows,
    ::testing::Values(FrontWindow{"above", {"--above"}, {150, 60, 400, 150}, false},
                      FrontWindow{
                          "popup menu", {"--type", "popup-menu"}, {150, 60, 400, 150}, false},
                      FrontWindow{"300 wide", {}, {150, 60, 300, 150}, false},
                      // The same window one pixel wider is the one followed.
                      FrontWindow{"301 wide", {}, {150, 60, 301, 150}, true}),
    testName);

}  // namespace
}  // namespace sf::test
