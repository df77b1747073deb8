// Why a session ended, from what the parent saw: each reason and what takes precedence.

#include "client/src/end_reason.h"

#include <gtest/gtest.h>
#include <signal.h>

#include "settings_follower/client.h"
#include "tests/client/print_events.h"

namespace settings_follower::detail {
namespace {

using namespace std::chrono_literals;

constexpr ExitStatus exited(int code) {
  return {code, std::nullopt};
}
constexpr ExitStatus killedBy(int signal) {
  return {std::nullopt, signal};
}

TEST(EndReason, FromWhatTheParentSaw) {
  const auto limit = Session::lifetime;
  const struct {
    const char* name;
    EndFacts facts;
    EndReason reason;
  } cases[] = {
      {"ended by itself after a hidden line",
       {.status = exited(0), .last = LastLine::hidden, .elapsed = 12s},
       EndReason::settingsGone},
      {"ended by itself after a placement",
       {.status = exited(0), .last = LastLine::placement, .elapsed = 12s},
       EndReason::outputEnded},
      {"ended by itself after ready only",
       {.status = exited(0), .last = LastLine::ready, .elapsed = 1s},
       EndReason::outputEnded},
      {"ended by itself at the lifetime, after a placement",
       {.status = exited(0), .last = LastLine::placement, .elapsed = limit},
       EndReason::lifetimeOver},
      {"ended by itself past the lifetime, after a hidden line",
       {.status = exited(0), .last = LastLine::hidden, .elapsed = limit + 1s},
       EndReason::lifetimeOver},
      {"just before the lifetime",
       {.status = exited(0), .last = LastLine::placement, .elapsed = limit - 1ms},
       EndReason::outputEnded},
      {"closed by the parent",
       {.closedByParent = true, .status = exited(0), .last = LastLine::placement},
       EndReason::closed},
      {"closed by the parent, killed at the deadline",
       {.closedByParent = true, .status = killedBy(SIGKILL), .last = LastLine::placement},
       EndReason::closed},
      {"closed by the parent after the lifetime",
       {.closedByParent = true, .status = exited(0), .elapsed = limit + 1s},
       EndReason::closed},
      {"status 2 without output", {.status = exited(2)}, EndReason::rejected},
      {"status 2 after ready", {.status = exited(2), .last = LastLine::ready}, EndReason::failed},
      {"status 1", {.status = exited(1), .last = LastLine::hidden}, EndReason::failed},
      {"SIGTERM", {.status = killedBy(SIGTERM), .last = LastLine::placement}, EndReason::signaled},
      {"SIGKILL after the lifetime",
       {.status = killedBy(SIGKILL), .elapsed = limit + 1s},
       EndReason::signaled},
      {"not exited after its output ended",
       {.stuck = true, .status = killedBy(SIGKILL), .last = LastLine::hidden},
       EndReason::stuck},
      {"a bad line, then closed",
       {.badOutput = true, .closedByParent = true, .status = killedBy(SIGKILL)},
       EndReason::badOutput},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(endReason(c.facts), c.reason) << c.name;
  }
}

}  // namespace
}  // namespace settings_follower::detail
