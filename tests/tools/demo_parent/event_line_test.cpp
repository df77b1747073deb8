/*
 * Checks parseEventLine, which turns one line of text into a PanelEvent or into nothing. Each row
 * pairs a line with the expected optional, and one parameterised body compares the two, so a
 * further rule needs only a further row. The suites cover the plain shapes, other spellings of the
 * same JSON object, and lines that must give no event.
 */
#include "tools/demo_parent/event_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string_view>

namespace sf::demo {

// GoogleTest finds this by argument-dependent lookup, so a failed comparison shows named fields.
void PrintTo(const PanelEvent& event, std::ostream* out) {
  *out << "{visible=" << event.visible << " x=" << event.x << " y=" << event.y
       << " width=" << event.width << " height=" << event.height << "}";
}

namespace {

struct Case {
  std::string_view line;
  // nullopt means the line gives no event, which differs from an event that hides the panel.
  std::optional<PanelEvent> expected;
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << "line: " << c.line;
}

// Value-initialised, so the member defaults of PanelEvent are part of what a hidden line is
// expected to give.
constexpr PanelEvent hidden() {
  return {};
}
constexpr PanelEvent at(int x, int y, int width = 368, int height = 264) {
  return {true, x, y, width, height};
}

class EventLineTest : public ::testing::TestWithParam<Case> {};

TEST_P(EventLineTest, Parses) {
  EXPECT_EQ(parseEventLine(GetParam().line), GetParam().expected);
}

// The last row uses four different numbers, so that swapping x with y or width with height would
// fail.
INSTANTIATE_TEST_SUITE_P(
    FollowerShapes, EventLineTest,
    ::testing::Values(
        Case{R"({"visible":false})", hidden()},
        Case{R"({"height":264,"visible":true,"width":368,"x":332,"y":328})", at(332, 328)},
        Case{R"({"height":264,"visible":true,"width":368,"x":-1700,"y":-40})", at(-1700, -40)},
        Case{R"({"height":264,"visible":true,"width":368,"x":0,"y":0})", at(0, 0)},
        Case{R"({"height":10,"visible":true,"width":20,"x":1,"y":2})", at(1, 2, 20, 10)}));

// Key order, blanks, a tab and a trailing carriage return change nothing. The lower int limit is
// spelled -2147483647 - 1 because 2147483648 does not fit in an int before the minus applies.
INSTANTIATE_TEST_SUITE_P(
    OtherSpellingsOfTheSameObject, EventLineTest,
    ::testing::Values(
        Case{R"({"x":5,"y":6,"width":368,"height":264,"visible":true})", at(5, 6)},
        Case{R"(  { "visible" : false }  )", hidden()}, Case{"{\"visible\":\tfalse}\r", hidden()},
        Case{R"({"height":264,"visible":true,"width":368,"x":2147483647,"y":-2147483648})",
             at(2147483647, -2147483647 - 1)}));

// A line counts whole or not at all: a missing, repeated or unknown key rejects it, as does a
// position beside "visible":false. Numbers must be plain integers within int, so 3e2 is refused
// although it equals 300, and 2147483648 is refused for being one too large.
INSTANTIATE_TEST_SUITE_P(
    Ignored, EventLineTest,
    ::testing::Values(
        Case{"ready", std::nullopt}, Case{"", std::nullopt}, Case{"close", std::nullopt},
        Case{"{}", std::nullopt}, Case{"{", std::nullopt}, Case{"}", std::nullopt},
        Case{R"({"visible":false)", std::nullopt}, Case{R"({"visible":false}})", std::nullopt},
        Case{R"({"visible":false} x)", std::nullopt}, Case{R"({"visible":false,})", std::nullopt},
        Case{R"({,"visible":false})", std::nullopt}, Case{R"({"visible" false})", std::nullopt},
        Case{R"({"visible":})", std::nullopt}, Case{R"({visible:false})", std::nullopt},
        Case{R"({"visible)", std::nullopt}, Case{R"({"visible":fals})", std::nullopt},
        Case{R"({"visible":falsey})", std::nullopt}, Case{R"({"visible":0})", std::nullopt},
        Case{R"({"visible":"false"})", std::nullopt}, Case{R"(["visible",false])", std::nullopt},
        Case{R"({"visible":false,"visible":false})", std::nullopt},
        Case{R"({"visible":false,"x":1})", std::nullopt},
        Case{R"({"visible":false,"colour":1})", std::nullopt},
        Case{R"({"visible":true})", std::nullopt},
        Case{R"({"height":264,"visible":true,"width":368,"x":332})", std::nullopt},
        Case{R"({"height":264,"visible":true,"width":368,"x":332,"y":328,"y":328})", std::nullopt},
        Case{R"({"height":264,"visible":true,"width":368,"x":332,"y":328,"z":0})", std::nullopt},
        Case{R"({"height":264,"width":368,"x":332,"y":328})", std::nullopt},
        Case{R"({"height":264,"visible":true,"width":368,"x":33.5,"y":328})", std::nullopt},
        Case{R"({"height":264,"visible":true,"width":368,"x":3e2,"y":328})", std::nullopt},
        Case{R"({"height":264,"visible":true,"width":368,"x":0332,"y":328})", std::nullopt},
        Case{R"({"height":264,"visible":true,"width":368,"x":-,"y":328})", std::nullopt},
        Case{R"({"height":264,"visible":true,"width":368,"x":+3,"y":328})", std::nullopt},
        Case{R"({"height":264,"visible":true,"width":368,"x":true,"y":328})", std::nullopt},
        Case{R"({"height":264,"visible":true,"width":368,"x":2147483648,"y":0})", std::nullopt},
        Case{R"({"height":264,"visible":true,"width":368,"x":-2147483649,"y":0})", std::nullopt},
        Case{R"({"height":264,"visible":true,"width":368,"x":99999999999999999999,"y":0})",
             std::nullopt}));

}  // namespace
}  // namespace sf::demo
