// The X11 desktop on an Xvfb server managed by openbox, with stand-in application windows.

#include <gtest/gtest.h>
#include <signal.h>

#include "platform/x11/window_list.h"
#include "testing/desktop_session.h"

namespace sf::test {

using namespace std::chrono_literals;
namespace {

using platform::ProcessId;

// Compares the desktop's answers with what openbox did to real windows: which processes own them,
// which is active, how they are stacked and framed, and what area remains on the monitors. A test
// opens windows through its session, with arguments that choose class, type or geometry, and then
// queries the desktop. The window manager acts in its own time, so tests that change something
// wait for the server to show the result and let the events arrive before they ask. The first test
// also pins that a class matches in full and by case, and that an owner without a pid is not
// reported.
TEST(X11Applications, AreTheOwnersOfManagedWindowsOfTheClassInClientListOrder) {
  DesktopSession s;
  const auto first = s.open();
  const auto other = s.open({"--class", "org.example.Other"});
  const auto twoWindows = s.open({"--count", "2"});
  const auto pidLess = s.open({"--pid-less"});
  const auto upperCase = s.open({"--class", "COM.APPLE.SYSTEMPREFERENCES"});

  const struct {
    std::string bundle;
    // The process with two windows appears once. A prefix of a class and the empty string match
    // nothing.
    std::vector<ProcessId> pids;
  } cases[] = {
      {settingsClass, {first.pid(), twoWindows.pid()}},
      {"org.example.Other", {other.pid()}},
      {"COM.APPLE.SYSTEMPREFERENCES", {upperCase.pid()}},
      {"com.apple", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bundle);
    const auto apps = s.desktop().runningApplications(c.bundle);
    EXPECT_EQ(pidsOf(apps), c.pids);
    for (const auto& app : apps) {
      EXPECT_FALSE(app.isTerminated);
    }
  }
}

TEST(X11Applications, AProcessThatIsGoneIsTerminated) {
  DesktopSession s;
  // A window left behind by a process that ended: a managed window naming its pid.
  ChildProcess ended({.arguments = {"true"}, .inputFile = "/dev/null"});
  // Waiting for the exit makes sure that the process has ended before its pid is written on a
  // window.
  ASSERT_EQ(ended.wait(), exitedWith(0));
  // The window belongs to the test's own connection, so the end of the process it names does not
  // take it away.
  const xcb_window_t window = s.client().createWindow({10, 10, 400, 300});
  s.client().setProperty(window, "WM_CLASS", "STRING", 8,
                         bytes("settings\0com.apple.systempreferences\0"));
  s.client().setProperty32(window, "_NET_WM_PID", "CARDINAL",
                           {static_cast<std::uint32_t>(ended.pid())});
  // The window has to be managed before the live application opens: the answer follows the client
  // list, and the check below expects the ended process first.
  ASSERT_TRUE(waitUntil([&] {
    return contains(s.client().property32(s.client().root(), "_NET_CLIENT_LIST"), window);
  }));
  const auto live = s.open();

  const auto apps = s.desktop().runningApplications(settingsClass);
  // The ended process is still reported; isTerminated alone tells it from the live one. The
  // assertion also guards the indexing that follows.
  ASSERT_EQ(pidsOf(apps), (std::vector<ProcessId>{ended.pid(), live.pid()}));
  EXPECT_TRUE(apps[0].isTerminated);
  EXPECT_FALSE(apps[1].isTerminated);
}

TEST(X11Frontmost, IsTheProcessOfTheActiveWindow) {
  DesktopSession s;
  const auto settings = s.open();
  const auto other = s.open({"--class", "org.example.Other"});
  const auto pidLess = s.open({"--pid-less"});

  const struct {
    const AppWindows& app;
    std::optional<ProcessId> frontmost;
  } cases[] = {
      {settings, settings.pid()},
      {other, other.pid()},
      {pidLess, std::nullopt},
      {settings, settings.pid()},
  };
  for (const auto& c : cases) {
    s.activate(c.app.window());
    EXPECT_EQ(s.desktop().frontmostApplication(), c.frontmost);
  }

  // No window left: the active window, if the window manager still names one, is gone.
  for (const auto* app : {&settings, &other, &pidLess}) {
    s.client().close(app->window());
    EXPECT_EQ(app->process->wait(10s), exitedWith(0)) << "closed through WM_DELETE_WINDOW";
  }
  ASSERT_TRUE(waitUntil(
      [&] { return s.client().property32(s.client().root(), "_NET_CLIENT_LIST").empty(); }));
  EXPECT_EQ(s.desktop().frontmostApplication(), std::nullopt);
}

TEST(X11WindowList, IsFrontToBackAndHoldsOnlyWindowsOnScreen) {
  DesktopSession s;
  const auto background = s.open({"--type", "desktop", "--geometry", "960x600+0+0"});
  const auto a = s.open({"--geometry", "500x400+10+10"});
  const auto b = s.open({"--geometry", "500x400+40+40"});
  const auto c = s.open({"--geometry", "500x400+70+70"});
  using Pids = std::vector<std::int64_t>;
  EXPECT_EQ(ownerPids(s.desktop().windowList()), (Pids{c.pid(), b.pid(), a.pid()}));

  s.activate(a.window());
  EXPECT_EQ(ownerPids(s.desktop().windowList()), (Pids{a.pid(), c.pid(), b.pid()}));

  s.client().minimise(c.window());
  ASSERT_TRUE(waitUntil([&] { return !s.client().viewable(c.window()); }));
  EXPECT_EQ(ownerPids(s.desktop().windowList()), (Pids{a.pid(), b.pid()}));

  s.activate(c.window());  // restored from the icon
  EXPECT_EQ(ownerPids(s.desktop().windowList()), (Pids{c.pid(), a.pid(), b.pid()}));
}

TEST(X11WindowList, GivesWindowsFloatingAboveOrdinaryOnesAPositiveLayer) {
  DesktopSession s;
  const struct {
    std::vector<std::string> arguments;
    std::int64_t layer;
  } cases[] = {
      {{"--type", "normal"}, platform::x11::normalLayer},
      {{"--type", "dialog"}, platform::x11::normalLayer},
      {{"--above"}, platform::x11::aboveLayer},
      {{"--type", "dock", "--geometry", "400x30+0+500"}, platform::x11::dockLayer},
      {{"--type", "notification"}, platform::x11::notificationLayer},
      {{"--type", "popup-menu"}, platform::x11::menuLayer},
      {{"--type", "dropdown-menu"}, platform::x11::menuLayer},
      {{"--type", "tooltip"}, platform::x11::tooltipLayer},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    const auto app = s.open(c.arguments);
    const auto entries = s.entriesOf(app.pid());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(*entries[0].member(platform::windowLayerKey), Value(c.layer));
  }
}

TEST(X11WindowList, BoundsAreTheFrameTheUserSeesFromThePrimaryMonitorsCorner) {
  const struct {
    std::string name;
    XSession::Options session;
    std::vector<std::vector<std::string>> monitors;  // xrandr --setmonitor arguments
    std::string geometry;
    Rect frameOrigin;  // the outer frame's top-left corner in root coordinates
    Rect primary;
  } cases[] = {
      {"one screen", {}, {}, "500x400+200+100", {200, 100}, {0, 0}},
      {"at the corner", {}, {}, "320x200+0+0", {0, 0}, {0, 0}},
      {"primary on the right",
       {.width = 1920},
       {{"*P", "800/211x500/132+960+50", "screen"}, {"O", "960/254x600/159+0+0", "none"}},
       "500x300+1100+150",
       {1100, 150},
       {960, 50}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DesktopSession s(c.session);
    s.setMonitors(c.monitors);
    const auto app = s.open({"--geometry", c.geometry});
    const auto frame = s.client().outerFrame(app.window());
    ASSERT_TRUE(frame);
    // The window manager put the frame where the window asked to be (north-west gravity).
    ASSERT_EQ(frame->x, c.frameOrigin.x);
    ASSERT_EQ(frame->y, c.frameOrigin.y);
    const auto entries = s.entriesOf(app.pid());
    ASSERT_EQ(entries.size(), 1u);
    const Rect expected{frame->x - c.primary.x, frame->y - c.primary.y, frame->width,
                        frame->height};
    EXPECT_EQ(boundsOf(entries[0]), expected);

    // Decorated: the frame is larger than the client area the window asked for.
    EXPECT_GT(frame->height, std::stod(c.geometry.substr(c.geometry.find('x') + 1)));

    // Moved by the window manager: the bounds follow.
    s.client().moveFrame(app.window(), static_cast<int>(c.frameOrigin.x) + 30,
                         static_cast<int>(c.frameOrigin.y) + 20);
    ASSERT_TRUE(waitUntil([&] {
      const auto moved = s.client().outerFrame(app.window());
      return moved && moved->x == c.frameOrigin.x + 30 && moved->y == c.frameOrigin.y + 20;
    }));
    const Rect movedBounds{expected.x + 30, expected.y + 20, expected.width, expected.height};
    ASSERT_EQ(s.entriesOf(app.pid()).size(), 1u);
    EXPECT_EQ(boundsOf(s.entriesOf(app.pid())[0]), movedBounds);
  }
}

TEST(X11Screens, AreTheMonitorsInBottomLeftSpaceLessTheReservedArea) {
  const struct {
    std::string name;
    XSession::Options session;
    std::vector<std::vector<std::string>> monitors;
    int strutTop;
    std::vector<std::uint32_t> workArea;
    // The origin is the primary monitor's bottom-left corner, and the primary comes first. With
    // the primary 500 high at (960, 50), its bottom edge is at 550; the other monitor ends at 600,
    // so its origin is (0 - 960, 550 - 600) = (-960, -50). The panel's 25 pixels shorten that
    // monitor to 575, while the primary starts at 50, below the panel, and keeps its full height.
    // With none flagged, positions are measured from L.
    std::vector<std::pair<Rect, Rect>> screens;  // frame, visible frame
  } cases[] = {
      {"one screen", {}, {}, 0, {0, 0, 960, 600}, {{{0, 0, 960, 600}, {0, 0, 960, 600}}}},
      {"top panel", {}, {}, 25, {0, 25, 960, 575}, {{{0, 0, 960, 600}, {0, 0, 960, 575}}}},
      {"no RandR",
       {.randr = false},
       {},
       25,
       {0, 25, 960, 575},
       {{{0, 0, 960, 600}, {0, 0, 960, 575}}}},
      {"primary on the right",
       {.width = 1920},
       {{"*P", "800/211x500/132+960+50", "screen"}, {"O", "960/254x600/159+0+0", "none"}},
       25,
       {0, 25, 1760, 575},  // openbox's work area spans the monitors' bounding box
       {{{0, 0, 800, 500}, {0, 0, 800, 500}}, {{-960, -50, 960, 600}, {-960, -50, 960, 575}}}},
      {"none flagged primary",
       {.width = 1920},
       {{"L", "960/254x600/159+0+0", "screen"}, {"R", "960/254x500/132+960+100", "none"}},
       0,
       {0, 0, 1920, 600},
       {{{0, 0, 960, 600}, {0, 0, 960, 600}}, {{960, 0, 960, 500}, {960, 0, 960, 500}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DesktopSession s(c.session);
    s.setMonitors(c.monitors);
    // Held outside the branch so that the panel outlives it and still reserves its strip when the
    // screens are read.
    std::optional<AppWindows> panel;
    if (c.strutTop > 0) {
      // The panel spans the whole screen at the top, for example 1920x25+0+0, and reserves a strip
      // as high as itself.
      panel = s.open({"--type", "dock", "--geometry",
                      std::to_string(c.session.width) + "x" + std::to_string(c.strutTop) + "+0+0",
                      "--strut-top", std::to_string(c.strutTop)});
    }
    // The visible frames expected below follow from exactly this work area, so the row goes no
    // further until openbox has published it.
    ASSERT_TRUE(waitUntil(
        [&] { return s.client().property32(s.client().root(), "_NET_WORKAREA") == c.workArea; }));

    const auto screens = s.desktop().screens();
    // The count is asserted first because the loop indexes both lists with the same i.
    ASSERT_EQ(screens.size(), c.screens.size());
    for (std::size_t i = 0; i < screens.size(); ++i) {
      EXPECT_EQ(screens[i].frame, c.screens[i].first) << "screen " << i;
      EXPECT_EQ(screens[i].visibleFrame, c.screens[i].second) << "screen " << i;
    }
  }
}

}  // namespace
}  // namespace sf::test
