// Sessions with the real helper on an Xvfb desktop managed by openbox, under a 25 px top bar,
// with a stand-in Settings window: every way the helper's output ends, as the session reports
// it. (The 300 s limit is not waited for here: the end-reason table of the unit tests covers
// it. A parent using the library never closes the helper's output before its end.)

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "settings_follower/client.h"
#include "testing/example_desktop.h"
#include "testing/parent_bundle.h"
#include "tests/client/print_events.h"

namespace settings_follower {
namespace {

using namespace std::chrono_literals;

constexpr ExitStatus exited(int code) {
  return {code, std::nullopt};
}

// Right edges aligned (700 - 368), 8 px above the bottom of the 600 px screen (600 - 8 - 264).
const Placement underSettings{332, 328, 368, 264};
const Placement movedRight{412, 328, 368, 264};

class SessionOnX11 : public ::testing::Test {
 protected:
  SessionOnX11() { ::setenv("DISPLAY", s_.session().display().c_str(), 1); }

  Session startHelper(std::optional<pid_t> parent = std::nullopt) {
    return start(
        {.helperPath = SF_FOLLOWER_BINARY, .appBundle = bundle_.path(), .parentPid = parent});
  }

  // The helper reacts within a tick; a few seconds is ample.
  static std::optional<Event> next(Session& session) { return session.next(5s); }

  static Ended expectEnd(Session& session, EndReason reason, ExitStatus status) {
    const auto event = session.next(5s);
    if (!event || !std::holds_alternative<Ended>(*event)) {
      ADD_FAILURE() << "no end but " << ::testing::PrintToString(event);
      return {};
    }
    const Ended& end = std::get<Ended>(*event);
    EXPECT_EQ(end.reason, reason);
    EXPECT_EQ(end.status, status);
    EXPECT_EQ(session.next(100ms), std::nullopt) << "nothing after the end";
    EXPECT_EQ(session.fd(), -1);
    EXPECT_TRUE(::waitpid(session.pid(), nullptr, WNOHANG) < 0 && errno == ECHILD) << "reaped";
    return end;
  }

  sf::test::ExampleDesktop d_;
  sf::test::DesktopSession& s_ = d_.session();
  const sf::test::ParentBundle bundle_;
};

TEST_F(SessionOnX11, FollowsSettingsAndEndsWhenSettingsQuits) {
  auto settings = d_.openSettings({200, 100, 500, 400});
  Session session = startHelper();
  EXPECT_EQ(next(session), Event(Ready{}));
  EXPECT_EQ(next(session), Event(underSettings));
  d_.moveTo(settings, {280, 100, 500, 400});
  EXPECT_EQ(next(session), Event(movedRight));
  settings.end();
  EXPECT_EQ(next(session), Event(Hidden{}));
  expectEnd(session, EndReason::settingsGone, exited(0));
}

TEST_F(SessionOnX11, EndsAsWhenSettingsQuitsWhenTheDisplayGoesAway) {
  const auto settings = d_.openSettings({200, 100, 500, 400});
  Session session = startHelper();
  EXPECT_EQ(next(session), Event(Ready{}));
  EXPECT_EQ(next(session), Event(underSettings));
  s_.session().killServer();
  EXPECT_EQ(next(session), Event(Hidden{}));
  expectEnd(session, EndReason::settingsGone, exited(0));
}

TEST_F(SessionOnX11, EndsTenSecondsAfterTheStartWhenSettingsNeverRan) {
  Session session = startHelper();
  EXPECT_EQ(next(session), Event(Ready{}));
  EXPECT_EQ(next(session), Event(Hidden{}));
  const auto event = session.next(15s);
  ASSERT_TRUE(event && std::holds_alternative<Ended>(*event)) << ::testing::PrintToString(event);
  EXPECT_EQ(std::get<Ended>(*event).reason, EndReason::settingsGone);
  EXPECT_EQ(std::get<Ended>(*event).status, exited(0));
  EXPECT_GE(std::get<Ended>(*event).elapsed, 10s);
}

TEST_F(SessionOnX11, CloseEndsItInAPollLoopWithNoFurtherEvent) {
  const auto settings = d_.openSettings({200, 100, 500, 400});
  Session session = startHelper();
  std::vector<Event> events;
  // The parent's own loop: poll the descriptor, then read until there is nothing.
  while (events.size() < 2) {
    pollfd fd{session.fd(), POLLIN, 0};
    ASSERT_EQ(::poll(&fd, 1, 5000), 1) << "no event within 5 s";
    while (auto event = session.read()) {
      events.push_back(*event);
    }
  }
  EXPECT_EQ(events, (std::vector<Event>{Ready{}, underSettings}));
  const Ended end = session.close();
  EXPECT_EQ(end.reason, EndReason::closed);
  EXPECT_EQ(end.status, exited(0));
  EXPECT_LT(end.elapsed, Session::lifetime);
  EXPECT_EQ(session.read(), std::nullopt);
  EXPECT_EQ(session.fd(), -1);
}

TEST_F(SessionOnX11, EndsWithoutAHiddenLineWhenTheParentProcessEnds) {
  const auto settings = d_.openSettings({200, 100, 500, 400});
  auto parent = std::make_unique<sf::test::ChildProcess>(
      sf::test::ChildProcess::Options{.arguments = {"sleep", "60"}});
  Session session = startHelper(parent->pid());
  EXPECT_EQ(next(session), Event(Ready{}));
  EXPECT_EQ(next(session), Event(underSettings));
  parent.reset();  // killed and reaped
  expectEnd(session, EndReason::outputEnded, exited(0));
}

TEST_F(SessionOnX11, ReportsTheSignalItDiedOf) {
  const auto settings = d_.openSettings({200, 100, 500, 400});
  for (const int signal : {SIGTERM, SIGKILL}) {
    SCOPED_TRACE(signal);
    Session session = startHelper();
    EXPECT_EQ(next(session), Event(Ready{}));
    EXPECT_EQ(next(session), Event(underSettings));
    ::kill(session.pid(), signal);
    expectEnd(session, EndReason::signaled, {std::nullopt, signal});
  }
}

}  // namespace
}  // namespace settings_follower
