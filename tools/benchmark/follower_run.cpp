#include "follower_run.h"

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <optional>
#include <stdexcept>

#include "process_cpu.h"
#include "process_memory.h"
#include "testing/peak_resident.h"
#include "x_counting_proxy.h"

namespace sf::benchmark {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto tick = std::chrono::duration_cast<Clock::duration>(
    std::chrono::duration<double>(WakeFloor::intervalSeconds));
constexpr auto warmUp = 1s;
// After the last move the Settings window goes home; this long is left for ours to say so.
constexpr auto settleTime = 1s;
// How often the private memory and the requests are sampled: often while the follower starts,
// when its memory peaks, seldom in the stretch, so that the sampling does not weigh on it.
constexpr auto startSampling = 10ms;
constexpr auto stretchSampling = 500ms;
constexpr auto settleWindow = 1s;
// Round trips this close together belong to one tick.
constexpr auto sameTick = tick / 2;
constexpr const char* placementMark = "\"visible\":true";

double seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

double milliseconds(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

Clock::duration lasting(double s) {
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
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
// timing how long each move takes to show in a line; samples its private memory and the
// requests it sent.
class RunDriver {
 public:
  // Without a proxy, nothing is counted, and the requests count as settled at once.
  RunDriver(FollowedDesktop& desktop, test::ChildProcess& process, const XCountingProxy* proxy)
      : desktop_(desktop), process_(process), proxy_(proxy) {}

  // What ends serve() before its deadline: nothing, a round mark, an event line, or a second
  // with fewer requests than settledRequests.
  enum class Stop { never, atMark, atLine, atSettled };

  // Serves until `until`, or until what `stop` names comes first, then true.
  bool serve(Clock::time_point until, Stop stop) {
    for (;;) {
      const auto now = Clock::now();
      if (now >= nextSample_) {
        sample(now);
        if (stop == Stop::atSettled && settled()) {
          return true;
        }
        continue;
      }
      if (moving_ && now >= nextMove_) {
        move();
        continue;
      }
      if (now >= until) {
        return false;
      }
      const auto wake = std::min({until, nextSample_, moving_ ? nextMove_ : until});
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
      lastLine_ = *line;
      if (!firstPlacement_ && line->find(placementMark) != std::string::npos) {
        firstPlacement_ = Clock::now();
      }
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

  void sampleEvery(Clock::duration interval) {
    sampling_ = interval;
    nextSample_ = std::min(nextSample_, Clock::now() + interval);
  }

  const std::string& lastLine() const { return lastLine_; }
  std::optional<Clock::time_point> firstPlacement() const { return firstPlacement_; }
  double peakPrivateKiB() const { return peakPrivateKiB_; }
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

  void sample(Clock::time_point now) {
    if (const auto kib = privateKiB(process_.pid())) {
      peakPrivateKiB_ = std::max(peakPrivateKiB_, static_cast<double>(*kib));
    }
    requests_.emplace_back(now, proxy_ == nullptr ? 0 : proxy_->counts().requests);
    while (requests_.size() > 2 && requests_[1].first <= now - settleWindow) {
      requests_.pop_front();
    }
    nextSample_ = now + sampling_;
  }

  // The samples span a second in which fewer than settledRequests were sent.
  bool settled() const {
    const auto& [first, before] = requests_.front();
    const auto& [last, after] = requests_.back();
    return last - first >= settleWindow && static_cast<double>(after - before) < settledRequests;
  }

  FollowedDesktop& desktop_;
  test::ChildProcess& process_;
  const XCountingProxy* proxy_;
  bool moving_ = false;
  bool shifted_ = false;
  Clock::time_point nextMove_;
  bool moveShowing_ = false;
  Clock::time_point moveSent_;
  std::vector<double> latenciesMs_;
  int movesNotShown_ = 0;
  double worstMoveDelayMs_ = 0;  // from when a move was due to when the server had taken it
  std::string lastLine_;
  std::optional<Clock::time_point> firstPlacement_;
  Clock::duration sampling_ = startSampling;
  Clock::time_point nextSample_ = Clock::now();
  double peakPrivateKiB_ = 0;
  std::deque<std::pair<Clock::time_point, std::uint64_t>> requests_;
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

// The most round trips that fell in one tick: runs of them each within half a tick of the one
// before.
int mostInATick(const std::vector<Clock::time_point>& times, Clock::time_point from,
                Clock::time_point to) {
  int most = 0;
  int run = 0;
  std::optional<Clock::time_point> previous;
  for (const auto t : times) {
    if (t < from || t > to) {
      continue;
    }
    run = previous && t - *previous <= sameTick ? run + 1 : 1;
    most = std::max(most, run);
    previous = t;
  }
  return most;
}

}  // namespace

RunFigures runFollower(FollowedDesktop& desktop, const WakeFloor& floor,
                       RoundTripFloor& roundTripFloor, const Follower& follower, bool moveEveryTick,
                       const RunLimits& limits) {
  desktop.settleSettings();
  const auto cap = lasting(limits.peerCapSeconds);
  RunFigures figures;

  std::optional<XCountingProxy> proxy;
  if (follower.counted) {
    proxy.emplace(desktop.session().display());
  }
  figures.counted = follower.counted;
  const auto started = Clock::now();
  test::ChildProcess process(
      {.arguments = pinned(follower.command, limits.cpu),
       .environment = {{"DISPLAY", proxy ? proxy->display() : desktop.session().display()}}});
  RunDriver driver(desktop, process, proxy ? &*proxy : nullptr);
  if (process.readLine(10s) != "ready") {
    throw std::runtime_error(follower.name + " gave no ready line");
  }
  figures.readyMs = milliseconds(Clock::now() - started);
  // The first line after "ready" that is not a round mark, timed as it comes.
  driver.serve(started + cap, RunDriver::Stop::atLine);
  if (driver.lastLine().empty()) {
    figures.endedWhenAsked = end(follower, process);
    return figures;
  }
  figures.completed = true;
  const auto firstLine = Clock::now();
  figures.firstLineMs = milliseconds(firstLine - started);

  // Moves every 0.3 s from half a tick after the first line: mid-way between ticks when the
  // first line came from the first tick; the latency shows the phase either way.
  if (moveEveryTick) {
    driver.startMoving(firstLine + tick / 2);
  }
  driver.serve(firstLine + warmUp, RunDriver::Stop::never);
  if (!follower.peer) {
    figures.settled =
        driver.serve(firstLine + lasting(settleCapSeconds), RunDriver::Stop::atSettled);
  }
  if (follower.peer && !driver.serve(Clock::now() + cap, RunDriver::Stop::atMark)) {
    throw std::runtime_error(follower.name + " stopped marking its rounds");
  }
  if (const auto placed = driver.firstPlacement()) {
    figures.firstPlacementMs = milliseconds(*placed - started);
  }
  for (const double ms : driver.latenciesMs()) {
    figures.worstMoveBeforeStretchMs = std::max(figures.worstMoveBeforeStretchMs, ms);
  }
  driver.clearLatencies();
  driver.sampleEvery(stretchSampling);

  const auto stretchStart = Clock::now();
  figures.settledMs = milliseconds(stretchStart - started);
  const auto spentBefore = spentBy(follower, process.pid());
  const auto floorBefore = floor.spent();
  const auto roundTripFloorBefore = roundTripFloor.spent();
  const auto countsBefore = proxy ? proxy->counts() : XCountingProxy::Counts{};
  double rounds = 0;
  if (follower.peer) {
    const auto enough = stretchStart + lasting(limits.seconds);
    while (driver.serve(stretchStart + cap, RunDriver::Stop::atMark)) {
      ++rounds;
      if (Clock::now() >= enough && rounds >= limits.minimumRounds) {
        break;
      }
    }
  } else {
    driver.serve(stretchStart + lasting(limits.seconds), RunDriver::Stop::never);
  }
  const auto stretchEnd = Clock::now();
  const auto spentAfter = spentBy(follower, process.pid());
  const auto floorSpent = floor.spent() - floorBefore;
  const auto roundTripFloorSpent = roundTripFloor.spent() - roundTripFloorBefore;
  const auto countsAfter = proxy ? proxy->counts() : XCountingProxy::Counts{};
  figures.peakResidentKiB = static_cast<double>(test::peakResidentKiB(process.pid()));
  figures.peakPrivateKiB = driver.peakPrivateKiB();
  if (const auto kib = privateKiB(process.pid())) {
    figures.peakPrivateKiB = std::max(figures.peakPrivateKiB, static_cast<double>(*kib));
  }

  figures.stretchSeconds = seconds(stretchEnd - stretchStart);
  figures.ticks = follower.peer ? rounds : figures.stretchSeconds / WakeFloor::intervalSeconds;
  const double firings = figures.stretchSeconds / WakeFloor::intervalSeconds;
  figures.floorUs = floorSpent.cpuNanoseconds / 1000 / firings;
  if (roundTripFloor.answering()) {
    figures.roundTripFloorUs = roundTripFloorSpent.cpuNanoseconds / 1000 / firings;
  }
  if (figures.ticks > 0) {
    const double cpuUs = (spentAfter.cpuNanoseconds - spentBefore.cpuNanoseconds) / 1000;
    figures.cpuPerTickUs = cpuUs / figures.ticks;
    if (!follower.spawnsTools) {
      figures.wakeUpsPerTick = (spentAfter.wakeUps - spentBefore.wakeUps) / figures.ticks;
    }
    figures.requestsPerTick =
        static_cast<double>(countsAfter.requests - countsBefore.requests) / figures.ticks;
    figures.roundTripsPerTick =
        static_cast<double>(countsAfter.roundTrips - countsBefore.roundTrips) / figures.ticks;
  }
  if (proxy) {
    figures.mostRoundTripsInATick = mostInATick(proxy->roundTripTimes(), stretchStart, stretchEnd);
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
    }
  }
  if (follower.spawnsTools) {
    // The largest of the shell and the tools it waited for.
    figures.peakResidentKiB = static_cast<double>(process.usage().ru_maxrss);
  }
  return figures;
}

}  // namespace sf::benchmark
