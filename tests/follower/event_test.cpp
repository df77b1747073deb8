/*
 * Checks the exact text of events and the way a line reaches the output. Strings are compared
 * whole, so key order, the absence of spaces and the full 64-bit integer range are part of what is
 * fixed. FakeSystem records the writes, so their number can be checked too.
 */
#include "follower/event.h"

#include <gtest/gtest.h>

#include <limits>

#include "testing/fake_platform.h"

namespace sf {
namespace {

TEST(EventText, IsCompactJsonWithSortedKeys) {
  constexpr auto lowest = std::numeric_limits<std::int64_t>::min();
  constexpr auto highest = std::numeric_limits<std::int64_t>::max();
  const struct {
    Event event;
    const char* text;
  } cases[] = {
      {Event::hidden(), R"({"visible":false})"},
      {Event::placement(332, 328), R"({"height":264,"visible":true,"width":368,"x":332,"y":328})"},
      {Event::placement(-412, 0), R"({"height":264,"visible":true,"width":368,"x":-412,"y":0})"},
      {Event::placement(lowest, highest),
       R"({"height":264,"visible":true,"width":368,"x":-9223372036854775808,"y":9223372036854775807})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(eventText(c.event), c.text);
  }
}

TEST(Emit, WritesTextAndLineFeedInOneWrite) {
  fake::FakeSystem system;
  EXPECT_TRUE(emit(system, "ready"));
  EXPECT_TRUE(emit(system, R"({"visible":false})"));
  // Two calls must give two entries: a line feed written apart would add more.
  EXPECT_EQ(system.writes, (std::vector<std::string>{"ready\n", "{\"visible\":false}\n"}));
}

TEST(Emit, ReportsAFailedWrite) {
  fake::FakeSystem system;
  system.outputBroken = true;
  EXPECT_FALSE(emit(system, "ready"));
}

}  // namespace
}  // namespace sf
