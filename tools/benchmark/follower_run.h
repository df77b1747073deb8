#pragma once

// One measured run of a follower (ours or a peer) on the benchmark desktop: started pinned,
// timed to its first event, given a warm-up, then measured over a stretch of ticks while the
// Settings window stays put or is moved once a tick, and ended.

#include <optional>
#include <string>
#include <vector>

#include "followed_desktop.h"
#include "wake_floor.h"

namespace sf::benchmark {

struct Follower {
  std::string name;
  std::vector<std::string> command;
  // How a run of it is counted and ended:
  //  - ours ticks on the run loop's 0.3 s grid (ticks = time / 0.3), its threads are measured
  //    from the scheduler's accounting, and it ends on "close";
  //  - a peer prints "." after each round (the stretch starts and ends on one); the Python
  //    peer is one process measured like ours, the shell peer's tools are counted as the
  //    children its shell waited for. Peers end on SIGTERM.
  bool peer = false;
  bool spawnsTools = false;
  // It writes "first-read-done" among its lines once the model's first read is done (the
  // probe build): the stretch starts after that.
  bool announcesFirstRead = false;
};

struct RunLimits {
  double seconds = 20;         // the measured stretch, at least
  double minimumRounds = 20;   // a peer's stretch is drawn out until it has run this many
  double peerCapSeconds = 60;  // ... but no longer than this, nor its first round
  int cpu = -1;                // the CPU to pin to; -1 leaves it to the scheduler
  // How long after the start the model's first read was done (as a probe run found it): the
  // stretch starts no sooner than a warm-up after that.
  std::optional<double> firstReadMs;
};

struct RunFigures {
  bool completed = false;  // it gave a first event within the cap
  double firstEventMs = 0;
  std::optional<double> firstReadMs;  // when it announced its first read done
  double stretchSeconds = 0;
  double ticks = 0;  // ticks (rounds) in the stretch
  double cpuPerTickUs = 0;
  double wakeUpsPerTick = -1;  // -1 where not measured (the shell peer's tools)
  double floorUs = 0;          // F over the same stretch
  double peakResidentKiB = 0;
  std::vector<double> moveLatenciesMs;  // move sent to the line that shows it
  double worstMoveBeforeStretchMs = 0;  // the slowest move between the first event and the stretch
  int movesNotShown = 0;                // moves the next move overtook before a line showed them
  double worstMoveDelayMs = 0;          // the latest a move was taken by the server
  std::string lastLine;                 // the last event line
  bool endedWhenAsked = true;           // false: killed after a minute without ending
  std::vector<std::string> ending;      // lines written after the follower was asked to end

  double secondsPerRound() const { return ticks > 0 ? stretchSeconds / ticks : 0; }
};

RunFigures runFollower(FollowedDesktop& desktop, const WakeFloor& floor, const Follower& follower,
                       bool moveEveryTick, const RunLimits& limits);

}  // namespace sf::benchmark
