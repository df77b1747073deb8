#include "follower_run.h"

#include <signal.h>

#include <chrono>
#include <cmath>
#include <stdexcept>

#include "process_cpu.h"
#include "testing/peak_resident.h"

namespace sf::benchmark {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto tick = std::chrono::duration_cast<Clock::duration>(
    std::chrono::duration<double>(WakeFloor::intervalSeconds));
constexpr auto warmUp = 1s;
// After the last move the Settings window goes home; this long is left for ours to say so.
constexpr auto settleTime = 1s;
constexpr const char* firstReadLine = "first-read-done";

double seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

double milliseconds(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

std::vector<std::string> pinned(const std::vector<std::string>& command, int cpu) {
  if (cpu < 0) {
    return command;
  }
  std::vector<std::string> arguments{"taskset", "-c", std::to_string(cpu)};
  arguments.insert(arguments.end(), command.begin(), command.end());
  return arguments;
}

// Reads a running follower's lines and, while moving, moves the Settings window once a tick,
// timing how long each move takes to show in a line.
class RunDriver {
 public:
  RunDriver(FollowedDesktop& desktop, test::ChildProcess& process)
      : desktop_(desktop), process_(process) {}

  // What ends serve() before its deadline: nothing, a round mark, an event line, or the
  // announcement of the first read done (when it has come already, at once).
  enum class Stop { never, atMark, atLine, atFirstRead };

  // Serves until `until`, or until what `stop` names comes first, then true.
  bool serve(Clock::time_point until, Stop stop) {
    for (;;) {
      if (stop == Stop::atFirstRead && firstReadDone_) {
        return true;
      }
      const auto now = Clock::now();
      if (moving_ && now >= nextMove_) {
        move();
        continue;
      }
      if (now >= until) {
        return false;
      }
      const auto wake = moving_ ? std::min(until, nextMove_) : until;
      const auto line = process_.readLine(std::chrono::ceil<std::chrono::milliseconds>(wake - now));
      if (!line) {
        if (!process_.running()) {
          throw std::runtime_error("a follower ended during its run");
        }
        continue;
      }
      if (*line == ".") {
        if (stop == Stop::atMark) {
          return true;
        }
        continue;
      }
      if (*line == firstReadLine) {
        firstReadDone_ = Clock::now();
        continue;
      }
      lastLine_ = *line;
      if (moveShowing_) {
        latenciesMs_.push_back(milliseconds(Clock::now() - moveSent_));
        moveShowing_ = false;
      }
      if (stop == Stop::atLine) {
        return true;
      }
    }
  }

  // Moves from `first` on, once a tick.
  void startMoving(Clock::time_point first) {
    moving_ = true;
    nextMove_ = first;
  }

  void stopMoving() {
    moving_ = false;
    moveShowing_ = false;
  }

  const std::string& lastLine() const { return lastLine_; }
  std::optional<Clock::time_point> firstReadDone() const { return firstReadDone_; }
  const std::vector<double>& latenciesMs() const { return latenciesMs_; }
  int movesNotShown() const { return movesNotShown_; }
  double worstMoveDelayMs() const { return worstMoveDelayMs_; }
  void clearLatencies() {
    latenciesMs_.clear();
    movesNotShown_ = 0;
    worstMoveDelayMs_ = 0;
  }

 private:
  void move() {
    if (moveShowing_) {
      ++movesNotShown_;
    }
    shifted_ = !shifted_;
    desktop_.moveSettings(shifted_);
    moveSent_ = Clock::now();
    // A server busy with other clients takes the move late: past half a tick it falls after
    // the tick it was meant for, and the next move may overtake it whatever the follower does.
    worstMoveDelayMs_ = std::max(worstMoveDelayMs_, milliseconds(moveSent_ - nextMove_));
    moveShowing_ = true;
    nextMove_ += tick;
  }

  FollowedDesktop& desktop_;
  test::ChildProcess& process_;
  bool moving_ = false;
  bool shifted_ = false;
  Clock::time_point nextMove_;
  bool moveShowing_ = false;
  Clock::time_point moveSent_;
  std::vector<double> latenciesMs_;
  int movesNotShown_ = 0;
  double worstMoveDelayMs_ = 0;  // from when a move was due to when the server had taken it
  std::string lastLine_;
  std::optional<Clock::time_point> firstReadDone_;
};

// What a follower has spent so far, the way it is measured.
struct Spent {
  double cpuNanoseconds = 0;
  double wakeUps = 0;
};

Spent spentBy(const Follower& follower, pid_t pid) {
  if (follower.spawnsTools) {
    return {processTreeCpuNanoseconds(pid), 0};
  }
  const auto time = processThreadsTime(pid);
  return {time.cpuNanoseconds, time.wakeUps};
}

// Asks the follower to end; false when it had to be killed, the request not heard within a
// minute (a tick among thousands of windows can take many seconds).
bool end(const Follower& follower, test::ChildProcess& process) {
  if (follower.peer) {
    process.signal(SIGTERM);
  } else {
    process.write("close\n");
  }
  if (process.wait(60s)) {
    return true;
  }
  process.signal(SIGKILL);
  if (!process.wait(10s)) {
    throw std::runtime_error(follower.name + " could not be killed");
  }
  return false;
}

}  // namespace

RunFigures runFollower(FollowedDesktop& desktop, const WakeFloor& floor, const Follower& follower,
                       bool moveEveryTick, const RunLimits& limits) {
  desktop.settleSettings();
  const auto cap = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(limits.peerCapSeconds));
  RunFigures figures;

  const auto started = Clock::now();
  test::ChildProcess process(desktop.session().onDisplay(pinned(follower.command, limits.cpu)));
  RunDriver driver(desktop, process);
  if (process.readLine(10s) != "ready") {
    throw std::runtime_error(follower.name + " gave no ready line");
  }
  // The first event: the first line after "ready" that is not a round mark, timed as it comes.
  driver.serve(started + cap, RunDriver::Stop::atLine);
  if (driver.lastLine().empty()) {
    figures.endedWhenAsked = end(follower, process);
    return figures;
  }
  figures.completed = true;
  const auto firstEvent = Clock::now();
  figures.firstEventMs = milliseconds(firstEvent - started);

  // Moves every 0.3 s from half a tick after the first event: mid-way between ticks when
  // the first event came from the first tick; the latency shows the phase either way.
  if (moveEveryTick) {
    driver.startMoving(firstEvent + tick / 2);
  }
  // The stretch starts a warm-up after the first event and after the first read.
  auto measureFrom = firstEvent + warmUp;
  if (follower.announcesFirstRead) {
    driver.serve(started + cap, RunDriver::Stop::atFirstRead);
    if (const auto done = driver.firstReadDone()) {
      figures.firstReadMs = milliseconds(*done - started);
      measureFrom = std::max(measureFrom, *done + warmUp);
    }
  } else if (limits.firstReadMs) {
    measureFrom = std::max(measureFrom,
                           started +
                               std::chrono::duration_cast<Clock::duration>(
                                   std::chrono::duration<double, std::milli>(*limits.firstReadMs)) +
                               warmUp);
  }
  driver.serve(measureFrom, RunDriver::Stop::never);
  if (follower.peer && !driver.serve(Clock::now() + cap, RunDriver::Stop::atMark)) {
    throw std::runtime_error(follower.name + " stopped marking its rounds");
  }
  for (const double ms : driver.latenciesMs()) {
    figures.worstMoveBeforeStretchMs = std::max(figures.worstMoveBeforeStretchMs, ms);
  }
  driver.clearLatencies();

  const auto stretchStart = Clock::now();
  const auto spentBefore = spentBy(follower, process.pid());
  const auto floorBefore = floor.spent();
  double rounds = 0;
  if (follower.peer) {
    const auto enough = stretchStart + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(limits.seconds));
    while (driver.serve(stretchStart + cap, RunDriver::Stop::atMark)) {
      ++rounds;
      if (Clock::now() >= enough && rounds >= limits.minimumRounds) {
        break;
      }
    }
  } else {
    driver.serve(stretchStart + std::chrono::duration_cast<Clock::duration>(
                                    std::chrono::duration<double>(limits.seconds)),
                 RunDriver::Stop::never);
  }
  const auto stretchEnd = Clock::now();
  const auto spentAfter = spentBy(follower, process.pid());
  const auto floorSpent = floor.spent() - floorBefore;
  figures.peakResidentKiB = static_cast<double>(test::peakResidentKiB(process.pid()));

  figures.stretchSeconds = seconds(stretchEnd - stretchStart);
  figures.ticks = follower.peer ? rounds : figures.stretchSeconds / WakeFloor::intervalSeconds;
  const double firings = figures.stretchSeconds / WakeFloor::intervalSeconds;
  figures.floorUs = floorSpent.cpuNanoseconds / 1000 / firings;
  if (figures.ticks > 0) {
    const double cpuUs = (spentAfter.cpuNanoseconds - spentBefore.cpuNanoseconds) / 1000;
    figures.cpuPerTickUs = cpuUs / figures.ticks;
    if (!follower.spawnsTools) {
      figures.wakeUpsPerTick = (spentAfter.wakeUps - spentBefore.wakeUps) / figures.ticks;
    }
  }
  figures.moveLatenciesMs = driver.latenciesMs();
  figures.movesNotShown = driver.movesNotShown();
  figures.worstMoveDelayMs = driver.worstMoveDelayMs();

  driver.stopMoving();
  desktop.settleSettings();
  if (follower.peer) {
    // The round after the one under way looks at the window at home.
    driver.serve(Clock::now() + cap, RunDriver::Stop::atMark);
    driver.serve(Clock::now() + cap, RunDriver::Stop::atMark);
  } else {
    driver.serve(Clock::now() + settleTime, RunDriver::Stop::never);
  }
  figures.endedWhenAsked = end(follower, process);
  figures.lastLine = driver.lastLine();
  while (const auto line = process.readLine(0ms)) {
    if (line->starts_with('{')) {
      figures.lastLine = *line;
    } else if (*line != ".") {
      figures.ending.push_back(*line);
    }
  }
  if (follower.spawnsTools) {
    // The largest of the shell and the tools it waited for.
    figures.peakResidentKiB = static_cast<double>(process.usage().ru_maxrss);
  }
  return figures;
}

}  // namespace sf::benchmark
