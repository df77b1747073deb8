#include "follower/tick_decision.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <ostream>
#include <string>

#include "testing/fake_platform.h"

namespace sf {
namespace {

constexpr platform::ProcessId parent = 100;
constexpr platform::ProcessId settings = 812;
constexpr double start = 1000;

struct Scene {
  fake::FakeDesktop desktop;
  fake::FakeSystem system;
  TickState state{parent, start, false};
};

struct Case {
  const char* name;
  std::function<void(Scene&)> change;  // applied to Settings frontmost with one window
  TickCheck check;
  std::optional<std::string> line;  // the event's text; nothing when no line is due
  bool terminate;
  std::optional<Rect> settingsWindow;
  bool sawSettings;
};

// GoogleTest finds this by its name and argument type and prints the case's name instead of its
// raw bytes.
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

const Rect window{200, 100, 500, 400};
const std::string hidden = R"({"visible":false})";
// 700 - 368 at the right edge; no room below the window on the 600-high screen (a top bar
// takes its top 25), so 8 above the bottom: 600 - 8 - 264.
const std::string placed = R"({"height":264,"visible":true,"width":368,"x":332,"y":328})";

class TickDecisionTest : public ::testing::TestWithParam<Case> {};

TEST_P(TickDecisionTest, NamesTheCheckThatSettledTheTick) {
  Scene scene;
  scene.system.livingProcesses = {parent, settings};
  scene.system.clock = start + 1;
  scene.desktop.applications["com.apple.systempreferences"] = {{settings, false}};
  scene.desktop.frontmost = settings;
  scene.desktop.windows = Value::Array{Value::Dictionary{
      {std::string(platform::windowOwnerPidKey), settings},
      {std::string(platform::windowLayerKey), 0},
      {std::string(platform::windowBoundsKey),
       Value::Dictionary{{"X", window.x}, {"Y", window.y}, {"Width", 500}, {"Height", 400}}}}};
  scene.desktop.screenList = {{{0, 0, 960, 600}, {0, 0, 960, 575}}};
  GetParam().change(scene);

  const TickDecision decision = decideTick(scene.system, scene.desktop, scene.state);
  EXPECT_EQ(tickCheckName(decision.check), tickCheckName(GetParam().check));
  EXPECT_EQ(decision.event ? std::optional(eventText(*decision.event)) : std::nullopt,
            GetParam().line);
  EXPECT_EQ(decision.terminate, GetParam().terminate);
  EXPECT_EQ(decision.settingsWindow, GetParam().settingsWindow);
  EXPECT_EQ(scene.state.sawSettings, GetParam().sawSettings);
  // The screens are read once, and only for a Settings window found.
  EXPECT_EQ(scene.desktop.screenReads, GetParam().settingsWindow ? 1 : 0);
  EXPECT_EQ(scene.system.writes, std::vector<std::string>{});  // it decides, never writes
}

constexpr auto nothing = std::nullopt;

// A lost parent or an ended lifetime gives no event, while the other failed checks give the hidden
// one. A clock that is not a number counts as the lifetime being over, although a plain "at least
// 300" comparison would be false for it.
INSTANTIATE_TEST_SUITE_P(
    Checks, TickDecisionTest,
    ::testing::Values(
        Case{"AllChecksPass", [](Scene&) {}, TickCheck::placed, placed, false, window, true},
        Case{"ParentIsFrontmost", [](Scene& s) { s.desktop.frontmost = parent; }, TickCheck::placed,
             placed, false, window, true},
        Case{"ParentGone", [](Scene& s) { s.system.livingProcesses = {settings}; },
             TickCheck::parentGone, nothing, true, nothing, false},
        Case{"LifetimeOver", [](Scene& s) { s.system.clock = start + 300; },
             TickCheck::lifetimeOver, nothing, true, nothing, false},
        Case{"ElapsedTimeNotANumber",
             [](Scene& s) { s.system.clock = std::numeric_limits<double>::quiet_NaN(); },
             TickCheck::lifetimeOver, nothing, true, nothing, false},
        Case{"SettingsNotRunningWithinTheGracePeriod",
             [](Scene& s) { s.desktop.applications.clear(); }, TickCheck::settingsNotRunning,
             hidden, false, nothing, false},
        Case{"SettingsNotRunningAfterTheGracePeriod",
             [](Scene& s) {
               s.desktop.applications.clear();
               // More than 10 s, so the run ends now; the same state one second in gives the
               // hidden event and goes on.
               s.system.clock = start + 10.5;
             },
             TickCheck::settingsNotRunning, hidden, true, nothing, false},
        Case{"SettingsGoneAfterItWasFollowed",
             [](Scene& s) {
               s.desktop.applications.clear();
               // The clock is still at one second: this flag alone turns the missing Settings into
               // an end.
               s.state.sawSettings = true;
             },
             TickCheck::settingsNotRunning, hidden, true, nothing, true},
        Case{"SettingsTerminated",
             [](Scene& s) {
               s.desktop.applications["com.apple.systempreferences"] = {{settings, true}};
             },
             TickCheck::settingsNotRunning, hidden, false, nothing, false},
        Case{"AnotherApplicationFrontmost", [](Scene& s) { s.desktop.frontmost = 900; },
             TickCheck::notFrontmost, hidden, false, nothing, false},
        Case{"NoApplicationFrontmost", [](Scene& s) { s.desktop.frontmost.reset(); },
             TickCheck::notFrontmost, hidden, false, nothing, false},
        Case{"NoWindowOfSettings", [](Scene& s) { s.desktop.windows = Value::Array{}; },
             TickCheck::noSettingsWindow, hidden, false, nothing, false},
        Case{"NoScreen", [](Scene& s) { s.desktop.screenList.clear(); }, TickCheck::notPlaceable,
             hidden, false, window, false},
        Case{"ScreenBeyondIntegers",
             [](Scene& s) {
               // The full frame is ordinary but the visible one starts at x 1e300, so the panel's
               // x fits no 64-bit integer. A screen was there, so Settings counts as seen, unlike
               // in the case without screens.
               s.desktop.screenList = {{{0, 0, 960, 600}, {1e300, 0, 960, 600}}};
             },
             TickCheck::notPlaceable, hidden, false, window, true}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace sf
