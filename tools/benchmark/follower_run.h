#pragma once

// One measured run of a follower (ours or a peer) on the benchmark desktop: started pinned on
// a counting display in front of the desktop's server, timed to its first lines, given a
// warm-up, then measured over a stretch of ticks while the Settings window stays put or is
// moved once a tick, and ended.

#include <optional>
#include <string>
#include <vector>

#include "followed_desktop.h"
#include "round_trip_floor_process.h"
#include "wake_floor.h"

namespace sf::benchmark {

struct Follower {
  std::string name;
  std::vector<std::string> command;
  // How a run of it is counted and ended:
  //  - ours ticks on the run loop's 0.3 s grid (ticks = time / 0.3), its threads are measured
  //    from the scheduler's accounting, its stretch starts once its requests have settled,
  //    and it ends on "close";
  //  - a peer prints "." after each round (the stretch starts and ends on one); the Python
  //    peer is one process measured like ours, the shell peer's tools are counted as the
  //    children its shell waited for. Peers end on SIGTERM.
  bool peer = false;
  bool spawnsTools = false;
  // Started on the counting display (x_counting_proxy.h); false: on the server's own, to see
  // what the display in front costs it. Uncounted, ours' stretch starts after the warm-up.
  bool counted = true;
};

struct RunLimits {
  double seconds = 20;         // the measured stretch, at least
  double minimumRounds = 20;   // a peer's stretch is drawn out until it has run this many
  double peerCapSeconds = 60;  // ... but no longer than this, nor its first round
  int cpu = -1;                // the CPU to pin to; -1 leaves it to the scheduler
};

struct RunFigures {
  bool completed = false;                  // it gave a first line within the cap
  double readyMs = 0;                      // "ready", from the start
  double firstLineMs = 0;                  // the first line after it
  std::optional<double> firstPlacementMs;  // the first line that shows the panel
  // Ours: its stretch waited for a second with fewer requests than settledRequests; false
  // when that did not come within settleCapSeconds of the first line.
  bool settled = true;
  double settledMs = 0;  // when the stretch started, from the start
  double stretchSeconds = 0;
  double ticks = 0;  // ticks (rounds) in the stretch
  double cpuPerTickUs = 0;
  double wakeUpsPerTick = -1;   // -1 where not measured (the shell peer's tools)
  double floorUs = 0;           // F over the same stretch
  double roundTripFloorUs = 0;  // R over the same stretch; 0 when it stopped answering
  bool counted = true;          // the requests and round trips below were counted
  double requestsPerTick = 0;   // the X requests of the stretch, per tick
  double roundTripsPerTick = 0;
  int mostRoundTripsInATick = 0;
  double peakResidentKiB = 0;
  double peakPrivateKiB = 0;  // the largest of the samples from the start to the stretch's end
  std::vector<double> moveLatenciesMs;  // move sent to the line that shows it
  double worstMoveBeforeStretchMs = 0;  // the slowest move between the first line and the stretch
  int movesNotShown = 0;                // moves the next move overtook before a line showed them
  double worstMoveDelayMs = 0;          // the latest a move was taken by the server
  std::string lastLine;                 // the last event line
  bool endedWhenAsked = true;           // false: killed after a minute without ending

  double secondsPerRound() const { return ticks > 0 ? stretchSeconds / ticks : 0; }
};

// Ours' stretch starts in the first second, from a warm-up after its first line on, in which
// it sent fewer requests than this: after what it reads once at the start.
constexpr double settledRequests = 1000;
constexpr double settleCapSeconds = 30;

RunFigures runFollower(FollowedDesktop& desktop, const WakeFloor& floor,
                       RoundTripFloor& roundTripFloor, const Follower& follower, bool moveEveryTick,
                       const RunLimits& limits);

}  // namespace sf::benchmark
