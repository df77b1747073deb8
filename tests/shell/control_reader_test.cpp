/*
 * Feeds lines to readControlInput through a fake application: it stops at the first exact "close"
 * or when the lines run out, and either way queues one termination.
 */
#include "shell/control_reader.h"

#include <gtest/gtest.h>

#include "testing/fake_platform.h"

namespace sf {
namespace {

TEST(ReadControlInput, EndsOnCloseOrEndOfInputAndIgnoresEverythingElse) {
  // A count of 7 means that six near misses were read and passed over.
  const struct {
    std::deque<std::string> input;
    int linesRead;
  } cases[] = {
      {{}, 0},
      {{"close"}, 1},
      {{"", "close ", "CLOSE", " close", "close\r", "clos", "close"}, 7},
      {{"close", "more", "lines"}, 1},
      {{"hello", "world"}, 2},
  };
  for (const auto& c : cases) {
    fake::FakeApplication app;
    app.systemState.inputLines = c.input;
    readControlInput(app);
    EXPECT_EQ(app.systemState.linesRead, c.linesRead);
    // Termination is queued for the main thread, not done on the reader's.
    EXPECT_FALSE(app.terminated());
    ASSERT_EQ(app.mainQueue.size(), 1u);
    app.runMainQueue();
    EXPECT_EQ(app.terminations, 1);
  }
}

}  // namespace
}  // namespace sf
