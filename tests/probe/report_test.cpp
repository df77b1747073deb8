/*
 * Checks the probe's output from the smallest piece up: numbers and strings as JSON text, nested
 * values, then the whole report, compared character for character. The report tests pass a
 * hand-made decision, so they fix the layout without running a tick. The last test goes the other
 * way: it feeds a recorded look to decideTick and checks the resulting placement.
 */
#include "probe/report.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "probe/desktop_look.h"
#include "probe/json_text.h"
#include "testing/fake_platform.h"

namespace sf::probe {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// JSON has no text for NaN or the infinities, so they become null. Negative zero loses its sign,
// and whole numbers are printed without a decimal point, up to 2^53 in the last case.
TEST(JsonText, NumbersReadBackOrAreNull) {
  const struct {
    double number;
    const char* text;
  } cases[] = {{0, "0"},
               {-0.0, "0"},
               {812, "812"},
               {-1700, "-1700"},
               {2.5, "2.5"},
               {0.1, "0.1"},
               {1e300, "1e+300"},
               {nan, "null"},
               {infinity, "null"},
               {-infinity, "null"},
               {9007199254740992.0, "9007199254740992"}};
  for (const auto& c : cases) {
    EXPECT_EQ(jsonNumber(c.number), c.text) << c.number;
  }
}

TEST(JsonText, TextIsEscapedToValidJson) {
  // The surrounding quotes are part of the result, so callers must not add their own.
  EXPECT_EQ(jsonString("plain"), R"("plain")");
  EXPECT_EQ(jsonString(R"(a"b\c)"), R"("a\"b\\c")");
  EXPECT_EQ(jsonString(std::string("\n\t\x01\0x", 5)), R"("\u000a\u0009\u0001\u0000x")");
  EXPECT_EQ(jsonString("\xc3\xa9\xff"), R"("\u00c3\u00a9\u00ff")");
}

TEST(JsonText, ValuesOfEveryKind) {
  // The keys are written b, a, c and come out as a, b, c: the output order does not follow the
  // order of insertion.
  const Value value = Value::Dictionary{
      {"b", Value::Array{1, 2.5, true, Value{}, "x"}}, {"a", Value::Dictionary{}}, {"c", nan}};
  EXPECT_EQ(jsonValue(value), R"({"a":{},"b":[1,2.5,true,null,"x"],"c":null})");
  EXPECT_EQ(jsonValue(Value::Array{}), "[]");
}

// The window list as a desktop may hand it over: a usable entry with its class, then entries
// with members missing, of the wrong kind, or no dictionary at all.
DesktopLook oddLook() {
  const std::string owner(platform::windowOwnerPidKey);
  const std::string layer(platform::windowLayerKey);
  const std::string bounds(platform::windowBoundsKey);
  // No application is frontmost, and the second one listed has ended. The second window has its
  // owner as text, no layer, no class and a NaN; the third entry is a bare number. The second
  // screen has a fractional y, so that the report has to print one.
  return {
      {{812, false}, {813, true}},
      std::nullopt,
      Value::Array{
          Value::Dictionary{
              {owner, 812},
              {layer, 0},
              {bounds, Value::Dictionary{{"X", 200}, {"Y", 100}, {"Width", 500}, {"Height", 400}}},
              {std::string(platform::windowClassKey), "com.apple.systempreferences"},
              {"kCGWindowName", "ignored"}},
          Value::Dictionary{{owner, "812"}, {bounds, Value::Dictionary{{"X", nan}}}},
          Value{7},
      },
      {{{0, 0, 960, 600}, {0, 0, 960, 575}}, {{960, 100.5, 1280, 800}, {960, 100.5, 1280, 800}}},
      platform::DisplayStatus{":5", std::nullopt},
  };
}

TEST(Report, ShowsTheLookAsReceivedAndTheTick) {
  const TickDecision decision{TickCheck::notFrontmost, Event::hidden(), false, std::nullopt};
  // Odd entries are shown rather than dropped. The owner stays the text "812", a missing layer
  // prints as null while a missing class is left out, and the window name does not appear. The raw
  // string ends after a line break, so the report must end with one too.
  EXPECT_EQ(report("1.2.3-rc.1", oddLook(), 4242, decision), R"({
  "version": "1.2.3-rc.1",
  "display": {"name":":5","reached":true},
  "settingsApplications": [
    {"pid":812,"terminated":false},
    {"pid":813,"terminated":true}
  ],
  "frontmostApplication": null,
  "windows": [
    {"owner":812,"layer":0,"bounds":{"Height":400,"Width":500,"X":200,"Y":100},"class":"com.apple.systempreferences"},
    {"owner":"812","layer":null,"bounds":{"X":null}},
    7
  ],
  "screens": [
    {"frame":{"x":0,"y":0,"width":960,"height":600},"visibleFrame":{"x":0,"y":0,"width":960,"height":575}},
    {"frame":{"x":960,"y":100.5,"width":1280,"height":800},"visibleFrame":{"x":960,"y":100.5,"width":1280,"height":800}}
  ],
  "tick": {"parentPid":4242,"check":"not frontmost","reason":"no application is frontmost: no window has the keyboard focus, or the one that has it names no process","ends":false,"settingsWindow":null,"line":{"visible":false}}
}
)");
}

// Absent things differ from empty ones: a display or window list that was not recorded prints
// null, while no applications and no screens print []. A decision without an event has the line
// null, unlike a hidden panel's {"visible":false}.
TEST(Report, EmptyDesktopAndATickThatEnds) {
  const TickDecision decision{TickCheck::parentGone, std::nullopt, true, std::nullopt};
  EXPECT_EQ(report("0.1.0", DesktopLook{}, -1, decision), R"({
  "version": "0.1.0",
  "display": null,
  "settingsApplications": [],
  "frontmostApplication": null,
  "windows": null,
  "screens": [],
  "tick": {"parentPid":-1,"check":"parent gone","reason":"no signal can be sent to the parent (pid -1): it has ended, or it belongs to another user","ends":true,"settingsWindow":null,"line":null}
}
)");
}

// The tick decides from the recorded answers, asked as often as it likes: Settings (the
// first application) is frontmost, and its window is placed on the first screen. (A list
// with an entry that is no dictionary would give no window at all.)
TEST(RecordedDesktop, GivesTheTickTheLookItRecorded) {
  DesktopLook look = oddLook();
  const Value::Array& entries = *look.windowList.array();
  // Drops the bare number and keeps the entry with the text owner, which must not disturb the
  // placement. The reference points into the old list, so it must not be used after this
  // assignment.
  look.windowList = Value::Array{entries[0], entries[1]};
  // The odd look has nothing in front, which would hide the panel before its window is considered.
  look.frontmostApplication = 812;
  RecordedDesktop desktop(look);
  EXPECT_EQ(desktop.runningApplications("org.example.Other").size(), 0U);
  fake::FakeSystem system;
  system.livingProcesses = {4242};
  TickState state{4242, system.clock, false};
  const TickDecision decision = decideTick(system, desktop, state);
  EXPECT_EQ(tickCheckName(decision.check), "placed");
  EXPECT_EQ(decision.settingsWindow, (Rect{200, 100, 500, 400}));
  // Stops the test here if there is no event, since the next check dereferences it.
  ASSERT_TRUE(decision.event);
  // The right edges align: 200 + 500 - 368 = 332. Below the window the panel would end at 500 + 8
  // + 264 = 772, beyond the screen's 600, so it sits 8 above the bottom: 600 - 8 - 264 = 328.
  EXPECT_EQ(eventText(*decision.event),
            R"({"height":264,"visible":true,"width":368,"x":332,"y":328})");
}

}  // namespace
}  // namespace sf::probe
