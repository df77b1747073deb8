/*
 * Feeds LineBuffer text cut at arbitrary points, drains the finished lines with next(), then takes
 * the unfinished end with rest().
 */
#include "tools/demo_parent/line_buffer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sf::demo {
namespace {

// Longer than any line the buffer keeps.
const std::string overlong(LineBuffer::maxLineLength + 1, 'x');

struct Case {
  std::vector<std::string_view> pieces;  // appended one after the other
  std::vector<std::string> lines;        // what next() gives after all pieces
  std::optional<std::string> rest;       // what rest() gives then
};

class LineBufferTest : public ::testing::TestWithParam<Case> {};

TEST_P(LineBufferTest, SplitsAtLineFeeds) {
  LineBuffer buffer;
  for (auto piece : GetParam().pieces) {
    buffer.append(piece);
  }
  std::vector<std::string> lines;
  while (auto line = buffer.next()) {
    lines.push_back(*line);
  }
  EXPECT_EQ(lines, GetParam().lines);
  EXPECT_EQ(buffer.rest(), GetParam().rest);
  EXPECT_EQ(buffer.rest(), std::nullopt);  // given once
}

// A carriage return is dropped only right before the feed, even when the two arrive in separate
// pieces: "a\r" then "\nb\rc\n" gives "a" and "b\rc". An overlong line is discarded up to its
// feed, so "tail" goes with it while "ready" survives. If that feed never comes, rest() gives
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineBufferTest,
    ::testing::Values(Case{{}, {}, std::nullopt}, Case{{"ready\n"}, {"ready"}, std::nullopt},
                      Case{{"rea", "dy\n{\"vis", "ible\":false}\n"},
                           {"ready", "{\"visible\":false}"},
                           std::nullopt},
                      Case{{"a\nb"}, {"a"}, "b"}, Case{{"\n\n"}, {"", ""}, std::nullopt},
                      Case{{"close\r\n"}, {"close"}, std::nullopt},
                      Case{{"a\r", "\nb\rc\n"}, {"a", "b\rc"}, std::nullopt},
                      Case{{"no feed"}, {}, "no feed"},
                      Case{{overlong, "tail\nready\n"}, {"ready"}, std::nullopt},
                      Case{{"a\n", overlong, overlong}, {"a"}, std::nullopt}));

}  // namespace
}  // namespace sf::demo
