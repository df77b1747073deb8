/*
 * Checks how a LineReader turns bytes into lines. A scripted source stands in for real reads, so a
 * test decides where one read ends and the next begins. The cases cover line ends, overlong lines
 * and a failing read.
 */
#include "platform/posix/line_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace sf::platform {
namespace {

// Hands out `input` in reads of at most `step` bytes.
LineReader::Source chunks(std::string input, std::size_t step) {
  // The offset lives in the closure, so each call goes on where the last one stopped; after the
  // last byte the count is 0, the end of input.
  return [input = std::move(input), step, offset = std::size_t{0}](char* buffer,
                                                                   std::size_t size) mutable {
    const std::size_t count = std::min({step, size, input.size() - offset});
    std::copy_n(input.data() + offset, count, buffer);
    offset += count;
    return static_cast<long>(count);
  };
}

std::vector<std::string> allLines(LineReader& reader) {
  std::vector<std::string> lines;
  while (auto line = reader.next()) {
    lines.push_back(*line);
  }
  return lines;
}

TEST(LineReader, SplitsAtLineFeedsAndDropsTheCarriageReturnBeforeThem) {
  using Lines = std::vector<std::string>;
  const struct {
    std::string input;
    Lines lines;
  } cases[] = {
      {"", {}},
      {"close\n", {"close"}},
      {"close\r\n", {"close"}},
      {"close", {"close"}},
      {"\n\n", {"", ""}},
      {"a\rb\n", {"a\rb"}},
      {"close\r\r\n", {"close\r"}},
      {"close\r", {"close\r"}},
      {"\r\n", {""}},
      {std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
      {"one\ntwo\r\nthree", {"one", "two", "three"}},
  };
  for (const auto& c : cases) {
    // By 2, "close\r\n" arrives as "cl", "os", "e\r", "\n": the carriage return and its line feed
    // come in separate reads.
    for (const std::size_t step : {std::size_t{1}, std::size_t{2}, std::size_t{4096}}) {
      LineReader reader(chunks(c.input, step));
      EXPECT_EQ(allLines(reader), c.lines) << ::testing::PrintToString(c.input) << " by " << step;
    }
  }
}

TEST(LineReader, CutsOverlongLinesAndKeepsTheNextOnes) {
  constexpr std::size_t limit = LineReader::maxLineLength;
  const std::string longLine(limit * 3 + 17, 'x');
  // The excess of the first line, 2 * limit + 17 bytes, must vanish rather than come back as
  // further lines.
  LineReader reader(chunks(longLine + "\r\nclose\n" + std::string(limit, 'y') + "\r\n", 4096));
  EXPECT_EQ(reader.next(), std::string(limit, 'x'));
  EXPECT_EQ(reader.next(), "close");
  EXPECT_EQ(reader.next(), std::string(limit, 'y'));
  EXPECT_EQ(reader.next(), std::nullopt);
}

TEST(LineReader, EndsOnAReadError) {
  int calls = 0;
  LineReader reader([&calls](char* buffer, std::size_t) {
    if (calls++ == 0) {
      buffer[0] = 'a';
      return 1L;
    }
    return -1L;
  });
  EXPECT_EQ(reader.next(), "a");
  EXPECT_EQ(reader.next(), std::nullopt);
  EXPECT_EQ(reader.next(), std::nullopt);
  // The first next() made both calls, the byte and the error; the later ones must not read again.
  EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace sf::platform
