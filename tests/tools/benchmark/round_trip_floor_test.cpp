// The benchmark's round-trip floor: a process that answers "ready" once it reached the server,
// and ends (rather than waiting on) once a round trip goes unanswered.

#include <gtest/gtest.h>

#include <chrono>

#include "testing/child_process.h"
#include "testing/stopped_server.h"
#include "testing/x_session.h"

namespace sf::benchmark {
namespace {

using namespace std::chrono_literals;

TEST(RoundTripFloor, RunsWhileTheServerAnswersAndEndsWithinADeadlineOnceItStops) {
  test::XSession session({.windowManager = false});
  test::ChildProcess floor(session.onDisplay({SF_ROUND_TRIP_FLOOR}));
  ASSERT_EQ(floor.readLine(10s), "ready");
  EXPECT_FALSE(floor.wait(1s)) << "it ends only when the server stops answering";
  const test::StoppedServer stopped(session.server());
  // A firing every 0.3 s, each answered within 250 ms.
  EXPECT_EQ(floor.wait(2s), test::exitedWith(1));
}

TEST(RoundTripFloor, EndsAtOnceWithoutADisplay) {
  test::ChildProcess floor(
      {.arguments = {SF_ROUND_TRIP_FLOOR}, .environment = {{"DISPLAY", ":9999"}}});
  EXPECT_EQ(floor.readLine(5s), std::nullopt);
  EXPECT_EQ(floor.wait(5s), test::exitedWith(1));
}

}  // namespace
}  // namespace sf::benchmark
