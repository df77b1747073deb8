// X servers that take the connection and then never finish its set-up, or refuse it: the
// process keeps to its lines and its ends, and writes nothing on standard error.

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <memory>
#include <thread>

#include "testing/child_process.h"
#include "testing/fake_x_server.h"
#include "testing/follower_binary.h"
#include "testing/follower_output.h"
#include "testing/follower_with_parent.h"
#include "testing/parent_bundle.h"
#include "testing/stopped_server.h"
#include "testing/x_session.h"

namespace sf::test {

using namespace std::chrono_literals;
namespace {

using Clock = std::chrono::steady_clock;

std::chrono::milliseconds leftUntil(Clock::time_point deadline) {
  return std::max(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()),
                  0ms);
}

class FaultsOnX11SetUp : public ::testing::Test {
 protected:
  const ParentBundle bundle_;
};

// A server that accepted the connection and hangs in the set-up: a stopped Xvfb (the kernel
// takes the connection for it), and fake servers that stay silent, drip the set-up reply a
// byte at a time, or announce a set-up of the largest size and send nothing more. Every end
// of the process holds: "close", end of input and the parent's death within a tick, and the
// grace period at its first tick after 10 s. Each stuck attempt is the only one: the
// process does not pile up connections on a server that never answers.
TEST_F(FaultsOnX11SetUp, AServerStuckInTheSetUpHoldsNoEndOfTheProcess) {
  XSession xvfb({.windowManager = false});
  const StoppedServer stopped(xvfb.server());
  FakeXServer silent(FakeXServer::Behaviour::silent);
  FakeXServer drip(FakeXServer::Behaviour::drip);
  FakeXServer huge(FakeXServer::Behaviour::hugeSetUp);
  const struct {
    const char* name;
    std::string display;
    const FakeXServer* fake;  // the one to count connections on, if any
  } servers[] = {
      {"stopped Xvfb", xvfb.display(), nullptr},
      {"silent", silent.display(), &silent},
      {"drip", drip.display(), &drip},
      {"huge set-up", huge.display(), &huge},
  };
  enum class End { close, endOfInput, parentDeath, gracePeriod };
  const End ends[] = {End::close, End::endOfInput, End::parentDeath, End::gracePeriod};

  struct Run {
    std::string name;
    End end;
    std::unique_ptr<ChildProcess> follower;          // the test is its parent
    std::unique_ptr<FollowerWithParent> withParent;  // a shell is its parent
    ChildProcess& lines() { return follower ? *follower : withParent->parent(); }
  };
  const auto started = Clock::now();
  std::vector<Run> runs;
  for (const auto& server : servers) {
    for (const End end : ends) {
      Run run{std::string(server.name) + " / end " + std::to_string(static_cast<int>(end)), end,
              nullptr, nullptr};
      auto options = followerOptions(acceptedArguments(bundle_.path()), server.display);
      if (end == End::parentDeath) {
        run.withParent = std::make_unique<FollowerWithParent>(std::move(options), true);
      } else {
        run.follower = std::make_unique<ChildProcess>(std::move(options));
      }
      runs.push_back(std::move(run));
    }
  }

  // The first tick answers nothing while the set-up hangs. Bounded by one deadline for all,
  // so that a process held by its server fails the test at once, not after every run waited.
  const auto firstLines = started + 5s;
  for (auto& run : runs) {
    SCOPED_TRACE(run.name);
    ASSERT_EQ(run.lines().readLine(leftUntil(firstLines)), "ready");
    ASSERT_EQ(run.lines().readLine(leftUntil(firstLines)), hiddenLine);
  }
  // A few ticks with the attempt still hanging.
  std::this_thread::sleep_until(started + 1500ms);
  for (const auto& server : servers) {
    if (server.fake != nullptr) {
      SCOPED_TRACE(server.name);
      EXPECT_EQ(server.fake->accepted(), static_cast<int>(std::size(ends)))
          << "one connection per process, kept waiting, none retried beside it";
    }
  }

  for (auto& run : runs) {
    if (run.end == End::close) {
      EXPECT_TRUE(run.follower->write("close\n"));
    } else if (run.end == End::endOfInput) {
      run.follower->closeInput();
    } else if (run.end == End::parentDeath) {
      run.withParent->killParent();
    }
  }
  // Within a tick (0.3 s) and slack for a loaded machine.
  const auto reacted = Clock::now() + 1s * reactionSlack;
  for (auto& run : runs) {
    SCOPED_TRACE(run.name);
    if (run.end == End::parentDeath) {
      EXPECT_EQ(run.withParent->waitFollower(leftUntil(reacted)), exitedWith(0));
    } else if (run.end != End::gracePeriod) {
      EXPECT_EQ(run.follower->wait(leftUntil(reacted)), exitedWith(0));
      EXPECT_EQ(run.follower->readLinesUntilEnd(1s), std::vector<std::string>{});
      EXPECT_EQ(run.follower->standardError(), "");
    }
  }

  // The grace period: still there at 9.8 s, gone by the first tick after 10 s (10.3 s) and
  // slack: 1.7 s, three times that in the sanitized builds (ThreadSanitizer alone holds every
  // process 1 s at its exit).
  const auto gone = started + 10300ms + reactionSlack * 1700ms;
  std::this_thread::sleep_until(started + 9800ms);
  for (auto& run : runs) {
    if (run.end == End::gracePeriod) {
      SCOPED_TRACE(run.name);
      EXPECT_TRUE(run.follower->running());
    }
  }
  for (auto& run : runs) {
    if (run.end == End::gracePeriod) {
      SCOPED_TRACE(run.name);
      EXPECT_EQ(run.follower->wait(leftUntil(gone)), exitedWith(0));
      EXPECT_EQ(run.follower->readLinesUntilEnd(1s), std::vector<std::string>{});
      EXPECT_EQ(run.follower->standardError(), "");
    }
  }
}

// An X connection that stays open until the test ends.
using OpenConnection = std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)>;

// Servers that refuse the connection with a reason, which the X client library writes to
// descriptor 2 on its own: a full Xvfb (every client slot taken by this test) and fake servers
// that refuse or ask for authentication. The process answers nothing, tries again at later
// ticks, and its standard error stays empty.
TEST_F(FaultsOnX11SetUp, RefusedConnectionsLeaveStandardErrorEmpty) {
  XSession full({.windowManager = false, .serverArguments = {"-maxclients", "64"}});
  std::vector<OpenConnection> slots;
  while (slots.size() < 200) {
    OpenConnection connection(xcb_connect(full.display().c_str(), nullptr), xcb_disconnect);
    if (xcb_connection_has_error(connection.get()) != 0) {
      break;
    }
    slots.push_back(std::move(connection));
  }
  ASSERT_LT(slots.size(), 200u) << "the server never refused a client";
  FakeXServer refuse(FakeXServer::Behaviour::refuse);
  FakeXServer authenticate(FakeXServer::Behaviour::authenticate);
  const struct {
    const char* name;
    std::string display;
    const FakeXServer* fake;
  } servers[] = {
      {"full Xvfb", full.display(), nullptr},
      {"refusing", refuse.display(), &refuse},
      {"asking for authentication", authenticate.display(), &authenticate},
  };
  for (const auto& server : servers) {
    SCOPED_TRACE(server.name);
    ChildProcess follower(followerOptions(acceptedArguments(bundle_.path()), server.display));
    EXPECT_EQ(follower.readLine(), "ready");
    EXPECT_EQ(follower.readLine(), hiddenLine);
    // Each tick after a refusal tries again: a few of them.
    std::this_thread::sleep_for(1500ms);
    if (server.fake != nullptr) {
      EXPECT_GE(server.fake->accepted(), 2);
    }
    EXPECT_TRUE(follower.write("close\n"));
    EXPECT_EQ(follower.wait(), exitedWith(0));
    EXPECT_EQ(follower.readLinesUntilEnd(1s), std::vector<std::string>{});
    EXPECT_EQ(follower.standardError(), "");
  }
}

}  // namespace
}  // namespace sf::test
