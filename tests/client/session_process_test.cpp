// Sessions with programs that stand in for the helper (shell scripts that write what a test
// needs, or misbehave), and with the real helper rejecting its command line: how each ends,
// what the child inherits, and that closing never leaves a SIGPIPE or a child behind.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "settings_follower/client.h"
#include "testing/child_process.h"
#include "testing/follower_binary.h"
#include "testing/follower_output.h"
#include "tests/client/print_events.h"

namespace settings_follower {
namespace {

using namespace std::chrono_literals;
using sf::test::TemporaryDirectory;
using sf::test::waitUntil;

constexpr ExitStatus exited(int code) {
  return {code, std::nullopt};
}
constexpr ExitStatus killedBy(int signal) {
  return {std::nullopt, signal};
}

const std::string hiddenLine = R"({"visible":false})";
const std::string placedLine = R"({"height":264,"visible":true,"width":368,"x":332,"y":328})";
const Placement placed{332, 328, 368, 264};

// The events of a session up to its end, each within a few seconds.
std::vector<Event> eventsUntilEnd(Session& session) {
  std::vector<Event> events;
  while (auto event = session.next(5s)) {
    events.push_back(*event);
  }
  return events;
}

Ended endOf(const std::vector<Event>& events) {
  return events.empty() || !std::holds_alternative<Ended>(events.back())
             ? Ended{.badLine = "(no end)"}
             : std::get<Ended>(events.back());
}

// The child is gone and reaped: no zombie is left.
bool reaped(pid_t pid) {
  return ::waitpid(pid, nullptr, WNOHANG) < 0 && errno == ECHILD;
}

class SessionWithStandIn : public ::testing::Test {
 protected:
  // A shell script that stands in for the helper (it receives the helper's arguments).
  std::string standIn(const std::string& body) {
    const std::string path = directory_.path() + "/stand-in-" + std::to_string(++scripts_);
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    ::chmod(path.c_str(), 0755);
    return path;
  }

  Options options(const std::string& helper) const {
    return {.helperPath = helper, .appBundle = directory_.path() + "/Parent.app"};
  }

  TemporaryDirectory directory_;
  int scripts_ = 0;
};

TEST_F(SessionWithStandIn, StartThrowsWhenNoHelperCanRun) {
  const std::string plainFile = standIn("exit 0");
  ::chmod(plainFile.c_str(), 0644);
  const struct {
    std::string path;
    int error;
  } cases[] = {
      {"", ENOENT},
      {directory_.path() + "/missing", ENOENT},
      {directory_.path(), EACCES},
      {plainFile, EACCES},
  };
  for (const auto& c : cases) {
    try {
      start(options(c.path));
      ADD_FAILURE() << "started " << c.path;
    } catch (const std::system_error& error) {
      EXPECT_EQ(error.code(), std::error_code(c.error, std::generic_category())) << c.path;
    }
  }
}

TEST_F(SessionWithStandIn, TellsWhyItEndedByItself) {
  const struct {
    const char* name;
    std::string script;
    std::vector<Event> events;  // before the end
    EndReason reason;
    ExitStatus status;
  } cases[] = {
      {"after a hidden line",
       "printf 'ready\\n" + placedLine + "\\n" + hiddenLine + "\\n'",
       {Ready{}, placed, Hidden{}},
       EndReason::settingsGone,
       exited(0)},
      {"after a placement",
       "printf 'ready\\n" + placedLine + "\\n'",
       {Ready{}, placed},
       EndReason::outputEnded,
       exited(0)},
      {"status 2 without output", "echo usage >&2; exit 2", {}, EndReason::rejected, exited(2)},
      {"status 3 after ready", "echo ready; exit 3", {Ready{}}, EndReason::failed, exited(3)},
      {"SIGTERM", "echo ready; kill -TERM $$", {Ready{}}, EndReason::signaled, killedBy(SIGTERM)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto o = options(standIn(c.script));
    o.standardError = -1;
    Session session = start(o);
    auto events = eventsUntilEnd(session);
    const Ended end = endOf(events);
    events.pop_back();
    EXPECT_EQ(events, c.events);
    EXPECT_EQ(end.reason, c.reason);
    EXPECT_EQ(end.status, c.status);
    EXPECT_EQ(session.fd(), -1);
    EXPECT_TRUE(reaped(session.pid()));
  }
}

TEST_F(SessionWithStandIn, OutputThatBreaksTheFormatEndsItAndKillsTheHelper) {
  const struct {
    const char* name;
    std::string script;
    std::vector<Event> events;  // before the end
    std::string badLine;
    ExitStatus status;
  } cases[] = {
      {"a line of no event", "echo nonsense; exec sleep 30", {}, "nonsense", killedBy(SIGKILL)},
      {"ready again",
       "printf 'ready\\n" + hiddenLine + "\\nready\\n'; exec sleep 30",
       {Ready{}, Hidden{}},
       "ready",
       killedBy(SIGKILL)},
      {"endless output", "exec yes", {}, "y", killedBy(SIGKILL)},
      {"an unfinished line",
       "printf 'ready\\n{\"visible\":'",
       {Ready{}},
       "{\"visible\":",
       exited(0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Session session = start(options(standIn(c.script)));
    auto events = eventsUntilEnd(session);
    const Ended end = endOf(events);
    events.pop_back();
    EXPECT_EQ(events, c.events);
    EXPECT_EQ(end.reason, EndReason::badOutput);
    EXPECT_EQ(end.badLine, c.badLine);
    EXPECT_EQ(end.status, c.status);
    EXPECT_TRUE(reaped(session.pid()));
  }
}

TEST_F(SessionWithStandIn, KillsAHelperThatDoesNotExitAfterItsOutputEnded) {
  auto o = options(standIn("echo ready; exec >&-; exec sleep 30"));
  o.exitDeadline = 300ms;
  Session session = start(o);
  EXPECT_EQ(session.next(5s), Event(Ready{}));
  const auto end = session.next(5s);
  ASSERT_TRUE(end && std::holds_alternative<Ended>(*end));
  EXPECT_EQ(std::get<Ended>(*end).reason, EndReason::stuck);
  EXPECT_EQ(std::get<Ended>(*end).status, killedBy(SIGKILL));
  EXPECT_GE(std::get<Ended>(*end).elapsed, 300ms);
  EXPECT_TRUE(reaped(session.pid()));
}

TEST_F(SessionWithStandIn, CloseAndTheDestructorKillAHelperThatDoesNotEndAtTheDeadline) {
  // sleep reads nothing: neither "close" nor the end of its input ends it.
  const std::string helper = standIn("echo ready; exec sleep 30");
  Session session = start(options(helper));
  EXPECT_EQ(session.next(5s), Event(Ready{}));
  const Ended end = session.close(200ms);
  EXPECT_EQ(end.reason, EndReason::closed);
  EXPECT_EQ(end.status, killedBy(SIGKILL));
  EXPECT_TRUE(reaped(session.pid()));
  EXPECT_EQ(session.read(), std::nullopt);
  EXPECT_EQ(session.fd(), -1);
  EXPECT_EQ(session.close(), end) << "the same end again";

  pid_t pid = -1;
  {
    Session unread = start(options(helper));
    pid = unread.pid();
  }
  EXPECT_TRUE(reaped(pid));
}

// Whether a SIGPIPE is pending for this thread or the process.
bool sigpipePending() {
  sigset_t pending;
  sigpending(&pending);
  return sigismember(&pending, SIGPIPE) == 1;
}

TEST_F(SessionWithStandIn, ClosingAHelperThatHasGoneRaisesNoSigpipe) {
  const struct {
    const char* name;
    bool blocked;        // SIGPIPE blocked in this thread before
    bool pendingBefore;  // and one already pending, which must stay
  } cases[] = {
      {"SIGPIPE at its default action", false, false},
      {"SIGPIPE blocked", true, false},
      {"SIGPIPE blocked and one pending", true, true},
  };
  const std::string helper = standIn("exit 0");  // it reads nothing and ends
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sigset_t pipeSignal, before, after;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(c.blocked ? SIG_BLOCK : SIG_UNBLOCK, &pipeSignal, &before);
    if (c.pendingBefore) {
      pthread_kill(pthread_self(), SIGPIPE);
    }
    Session session = start(options(helper));
    // Exited, not reaped yet: the session still believes it runs and writes "close".
    ASSERT_TRUE(waitUntil([&] {
      siginfo_t info{};
      return ::waitid(P_PID, static_cast<id_t>(session.pid()), &info,
                      WEXITED | WNOHANG | WNOWAIT) == 0 &&
             info.si_pid == session.pid();
    }));
    // A SIGPIPE left unblocked would end this test process here.
    const Ended end = session.close();
    EXPECT_EQ(end.reason, EndReason::closed);
    EXPECT_EQ(end.status, exited(0));
    EXPECT_EQ(sigpipePending(), c.pendingBefore);
    pthread_sigmask(SIG_BLOCK, nullptr, &after);
    EXPECT_EQ(sigismember(&after, SIGPIPE), c.blocked ? 1 : 0) << "the mask is as it was";
    struct sigaction action {};
    sigaction(SIGPIPE, nullptr, &action);
    EXPECT_EQ(action.sa_handler, SIG_DFL);
    if (c.pendingBefore && sigpipePending()) {
      int taken = 0;
      sigwait(&pipeSignal, &taken);  // pending: it returns at once
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
  }
}

TEST(SessionWithTheHelper, RejectedCommandLineEndsWithStatus2AndTheUsageMessage) {
  TemporaryDirectory directory;
  int error[2];
  ASSERT_EQ(::pipe(error), 0);
  Session session = start({.helperPath = SF_FOLLOWER_BINARY,
                           .appBundle = directory.path() + "/Missing.app",
                           .standardError = error[1]});
  ::close(error[1]);
  const auto events = eventsUntilEnd(session);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(endOf(events).reason, EndReason::rejected);
  EXPECT_EQ(endOf(events).status, exited(2));
  char message[256];
  const ssize_t count = ::read(error[0], message, sizeof message);
  ::close(error[0]);
  EXPECT_EQ(std::string(message, static_cast<std::size_t>(std::max<ssize_t>(count, 0))),
            sf::test::usageMessage);
}

}  // namespace
}  // namespace settings_follower
