#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "client/src/child_reaping.h"
#include "client/src/end_reason.h"
#include "client/src/helper_spawn.h"
#include "client/src/output_reader.h"
#include "client/src/sigpipe_free_write.h"
#include "settings_follower/client.h"

namespace settings_follower {

using detail::Clock;

struct Session::State {
  detail::SpawnedHelper helper;
  Clock::time_point started;
  std::chrono::milliseconds exitDeadline{};
  detail::OutputReader reader;
  std::deque<Event> events;
  // Set once the output has ended: when, and so when the exit is due.
  std::optional<Clock::time_point> outputEndedAt;
  bool closedByParent = false;
  std::optional<Ended> ended;
  bool endedGiven = false;

  // Reads what the pipe holds now, once. False when nothing more will come.
  bool readOutput();
  // Ends the session with what is known, the helper reaped (or killed for `stuck`).
  void end(ExitStatus status, bool stuck);
  // Reaps the helper if its output has ended and it has exited, or kills it when it is late.
  void reapIfDone();
  std::optional<Event> take();
};

bool Session::State::readOutput() {
  char buffer[4096];
  const ssize_t count = ::read(helper.output.get(), buffer, sizeof buffer);
  if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
    return true;
  }
  const bool more = count > 0 && reader.take({buffer, static_cast<std::size_t>(count)}, events);
  if (!more) {
    if (count <= 0) {
      reader.finish();
    }
    outputEndedAt = Clock::now();
    if (reader.broken()) {
      end(detail::killAndReap(helper.pid), false);
    }
  }
  return more;
}

void Session::State::end(ExitStatus status, bool stuck) {
  const auto now = Clock::now();
  const detail::EndFacts facts{.badOutput = reader.broken(),
                               .closedByParent = closedByParent,
                               .stuck = stuck,
                               .status = status,
                               .last = reader.last(),
                               .elapsed = outputEndedAt.value_or(now) - started};
  ended = Ended{.reason = detail::endReason(facts),
                .status = status,
                .badLine = reader.badLine(),
                .elapsed = now - started};
  helper.input = {};
}

void Session::State::reapIfDone() {
  if (ended || !outputEndedAt) {
    return;
  }
  if (auto status = detail::reapBy(helper.pid, Clock::now())) {
    end(*status, false);
  } else if (Clock::now() >= *outputEndedAt + exitDeadline) {
    end(detail::killAndReap(helper.pid), true);
  }
}

std::optional<Event> Session::State::take() {
  if (!events.empty()) {
    Event event = std::move(events.front());
    events.pop_front();
    return event;
  }
  if (ended && !endedGiven) {
    endedGiven = true;
    helper.output = {};
    return *ended;
  }
  return std::nullopt;
}

Session::Session(std::unique_ptr<State> state) : state_(std::move(state)) {}
Session::Session(Session&&) noexcept = default;
Session& Session::operator=(Session&& other) noexcept {
  if (this != &other) {
    if (state_ && !state_->ended) {
      close();
    }
    state_ = std::move(other.state_);
  }
  return *this;
}

Session::~Session() {
  if (state_ && !state_->ended) {
    close();
  }
}

int Session::fd() const {
  return state_->endedGiven ? -1 : state_->helper.output.get();
}

std::optional<Event> Session::read() {
  State& s = *state_;
  if (!s.ended && !s.outputEndedAt) {
    s.readOutput();
  }
  s.reapIfDone();
  return s.take();
}

std::optional<Event> Session::next(std::chrono::milliseconds timeout) {
  State& s = *state_;
  const auto deadline = Clock::now() + timeout;
  while (true) {
    if (auto event = read()) {
      return event;
    }
    const auto now = Clock::now();
    if (s.endedGiven || now >= deadline) {
      return std::nullopt;
    }
    if (s.outputEndedAt) {
      // The exit follows the output's end at once; wait for it until either deadline.
      const auto until = std::min(deadline, *s.outputEndedAt + s.exitDeadline);
      if (auto status = detail::reapBy(s.helper.pid, until)) {
        s.end(*status, false);
      }
      continue;
    }
    pollfd output{s.helper.output.get(), POLLIN, 0};
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
    ::poll(&output, 1, static_cast<int>(left.count()));
  }
}

Ended Session::close(std::chrono::milliseconds deadline) {
  State& s = *state_;
  if (!s.ended) {
    const auto until = Clock::now() + deadline;
    if (!s.outputEndedAt) {
      s.closedByParent = true;
      // A helper that has gone makes this fail; it is then reaped like any other.
      detail::writeWithoutSigpipe(s.helper.input.get(), "close\n");
    }
    s.helper.input = {};
    // Its output is read to its end, so that a helper blocked on a full pipe gets to its exit.
    while (!s.ended && !s.outputEndedAt && Clock::now() < until) {
      pollfd output{s.helper.output.get(), POLLIN, 0};
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
      if (::poll(&output, 1, static_cast<int>(left.count())) > 0) {
        s.readOutput();
      }
    }
    if (!s.ended) {
      if (auto status = detail::reapBy(s.helper.pid, until)) {
        s.end(*status, false);
      } else {
        s.end(detail::killAndReap(s.helper.pid), false);
      }
    }
  }
  s.events.clear();
  s.endedGiven = true;
  s.helper.output = {};
  return *s.ended;
}

const std::optional<Ended>& Session::ended() const {
  return state_->ended;
}

pid_t Session::pid() const {
  return state_->helper.pid;
}

std::chrono::steady_clock::duration Session::elapsed() const {
  return Clock::now() - state_->started;
}

Session start(const Options& options) {
  if (options.helperPath.empty()) {
    throw std::system_error(ENOENT, std::generic_category(),
                            "settings-follower: no helper path given and none installed");
  }
  auto state = std::make_unique<Session::State>();
  const char* permission = options.permission == Permission::screen ? "screen" : "accessibility";
  const pid_t parent = options.parentPid.value_or(::getpid());
  state->started = Clock::now();
  state->exitDeadline = options.exitDeadline;
  state->helper =
      detail::spawnHelper({options.helperPath, "--app-bundle", options.appBundle, "--permission",
                           permission, "--parent-pid", std::to_string(parent)},
                          options.standardError);
  return Session(std::move(state));
}

}  // namespace settings_follower
