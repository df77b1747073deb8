// The helper's output in pieces: lines split wherever the pipe cut them, "ready" first and only
// first, and every way the output can break the format, which stops the reading.

#include "client/src/output_reader.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "tests/client/print_events.h"

namespace settings_follower::detail {
namespace {

const std::string hidden = R"({"visible":false})";
const std::string placed = R"({"height":264,"visible":true,"width":368,"x":-5,"y":7})";

TEST(OutputReader, JoinsLinesCutAnywhere) {
  const std::string output = "ready\n" + placed + "\n" + hidden + "\n" + placed + "\n";
  // Every cut into two pieces, and one byte at a time.
  for (std::size_t cut = 0; cut <= output.size(); ++cut) {
    OutputReader reader;
    std::deque<Event> events;
    ASSERT_TRUE(reader.take(output.substr(0, cut), events)) << cut;
    ASSERT_TRUE(reader.take(output.substr(cut), events)) << cut;
    EXPECT_TRUE(reader.finish());
    EXPECT_EQ(events, (std::deque<Event>{Ready{}, Placement{-5, 7, 368, 264}, Hidden{},
                                         Placement{-5, 7, 368, 264}}))
        << cut;
    EXPECT_EQ(reader.last(), LastLine::placement);
  }
  OutputReader reader;
  std::deque<Event> events;
  for (const char byte : output) {
    ASSERT_TRUE(reader.take(std::string(1, byte), events));
  }
  EXPECT_EQ(events.size(), 4u);
}

TEST(OutputReader, TellsWhatTheLastLineWas) {
  const struct {
    std::string output;
    LastLine last;
  } cases[] = {
      {"", LastLine::none},
      {"ready\n", LastLine::ready},
      {"ready\n" + placed + "\n" + hidden + "\n", LastLine::hidden},
      {"ready\n" + hidden + "\n" + placed + "\n", LastLine::placement},
  };
  for (const auto& c : cases) {
    OutputReader reader;
    std::deque<Event> events;
    EXPECT_TRUE(reader.take(c.output, events));
    EXPECT_TRUE(reader.finish());
    EXPECT_EQ(reader.last(), c.last) << c.output;
  }
}

TEST(OutputReader, StopsAtTheFirstLineThatBreaksTheFormat) {
  const std::string tooLong(OutputReader::maxLineLength + 1, 'x');
  const struct {
    const char* name;
    std::string output;
    std::size_t eventsBefore;  // events of the good lines before it
    std::string badLine;
  } cases[] = {
      {"not a line of the format", "ready\n" + hidden + "\nnonsense\n" + hidden + "\n", 2,
       "nonsense"},
      {"an event before ready", hidden + "\nready\n", 0, hidden},
      {"ready twice", "ready\nready\n", 1, "ready"},
      {"an empty line", "ready\n\n", 1, ""},
      {"a carriage return", "ready\r\n", 0, "ready\r"},
      {"a line without end, too long", "ready\n" + tooLong, 1,
       tooLong.substr(0, OutputReader::maxLineLength)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OutputReader reader;
    std::deque<Event> events;
    EXPECT_FALSE(reader.take(c.output, events));
    EXPECT_TRUE(reader.broken());
    EXPECT_EQ(events.size(), c.eventsBefore);
    EXPECT_EQ(reader.badLine(), c.badLine);
    EXPECT_FALSE(reader.take("ready\n", events)) << "nothing is read after it";
    EXPECT_EQ(events.size(), c.eventsBefore);
  }
}

TEST(OutputReader, AnOutputEndingInsideALineBreaksTheFormat) {
  OutputReader reader;
  std::deque<Event> events;
  ASSERT_TRUE(reader.take("ready\n{\"visible\":fal", events));
  EXPECT_FALSE(reader.finish());
  EXPECT_EQ(reader.badLine(), "{\"visible\":fal");
  EXPECT_EQ(events, std::deque<Event>{Ready{}});
}

}  // namespace
}  // namespace settings_follower::detail
