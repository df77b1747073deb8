// The line format, line by line: what it allows, and the near misses it does not.

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

#include "settings_follower/events.h"
#include "tests/client/print_events.h"

namespace settings_follower {
namespace {

constexpr auto int64Min = std::numeric_limits<std::int64_t>::min();
constexpr auto int64Max = std::numeric_limits<std::int64_t>::max();

Placement at(std::int64_t x, std::int64_t y) {
  return {x, y, 368, 264};
}

std::string placed(const std::string& x, const std::string& y) {
  return R"({"height":264,"visible":true,"width":368,"x":)" + x + R"(,"y":)" + y + "}";
}

struct Good {
  std::string line;
  Event event;
};

TEST(EventLine, ParsesEveryShapeTheHelperWrites) {
  const Good cases[] = {
      {"ready", Ready{}},
      {R"({"visible":false})", Hidden{}},
      {placed("332", "328"), at(332, 328)},
      {placed("0", "0"), at(0, 0)},
      {placed("-1700", "-40"), at(-1700, -40)},
      {placed("-9223372036854775808", "9223372036854775807"), at(int64Min, int64Max)},
      {R"({"height":1,"visible":true,"width":9000,"x":1,"y":2})", Placement{1, 2, 9000, 1}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parseLine(c.line), c.event) << c.line;
    EXPECT_EQ(lineOf(c.event), c.line) << "written back";
  }
}

TEST(EventLine, RejectsWhatTheFormatDoesNotAllow) {
  const std::string cases[] = {
      "",
      "Ready",
      "ready ",
      "ready\r",
      " ready",
      "close",
      std::string(R"({"visible":false})") + "\r",
      R"({"visible":false} )",
      R"({ "visible":false})",
      R"({"visible": false})",
      R"({"visible":true})",
      R"({"visible":0})",
      R"({"visible":false,"x":1})",
      R"({"visible":false}{"visible":false})",
      // Keys out of order, missing, repeated, unknown.
      R"({"x":332,"y":328,"width":368,"height":264,"visible":true})",
      R"({"height":264,"visible":true,"width":368,"x":332})",
      R"({"height":264,"visible":true,"width":368,"x":332,"y":328,"y":328})",
      R"({"height":264,"visible":true,"width":368,"x":332,"y":328,"z":0})",
      R"({"height":264,"visible":true,"width":368,"x":332,"y":328} )",
      // Numbers: leading zeros, minus zero, plus, fractions, exponents, quoted, out of range.
      placed("0332", "328"),
      placed("-0", "328"),
      placed("+332", "328"),
      placed("332.0", "328"),
      placed("332", "3e2"),
      placed("\"332\"", "328"),
      placed("-", "328"),
      placed("332", ""),
      placed("9223372036854775808", "0"),
      placed("0", "-9223372036854775809"),
      // Sizes are positive.
      R"({"height":0,"visible":true,"width":368,"x":1,"y":2})",
      R"({"height":264,"visible":true,"width":-368,"x":1,"y":2})",
      std::string(R"({"visible":false)") + '\0' + "}",
  };
  for (const auto& line : cases) {
    EXPECT_EQ(parseLine(line), std::nullopt) << line;
  }
}

}  // namespace
}  // namespace settings_follower
