/*
 * Turns the figures of finished runs into a Markdown report and into a table of numbers for a
 * plot. Each section goes through results.cases in order and looks runs up by follower name: the
 * builds listed in results.ours, and the peers under "python" and "shell". The results are only
 * read, and what is missing ends up as "?", a dash, an empty cell or no row. Targets are judged on
 * the unrounded values, by lambdas handed to TargetTable, which puts one cell per build into each
 * row.
 */
#include "report.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "benchmark_desktop.h"

namespace sf::benchmark {

namespace {

constexpr double kibPerMib = 1024;
// In milliseconds, the unit of the start and move figures, so that they can be compared with one
// tick directly.
constexpr double tickMs = WakeFloor::intervalSeconds * 1000;
// The targets.
constexpr int mostRoundTrips = 1;
constexpr double cpuTargetF = 4;
constexpr int crowdedWindows = 20000;
constexpr double crowdedCostRatio = 1.5;  // cost at crowdedWindows against the cost at 0
constexpr double busyShareOfACore = 2;    // percent
constexpr int privateTargetWindows = 1000;
// In KiB like the figures it is held against, so 2 MiB is 2048 here; mib() turns it back for the
// text.
constexpr double privateTargetKiB = 2 * kibPerMib;
constexpr double crowdedPrivateTargetKiB = 6 * kibPerMib;
constexpr double firstPlacementTargetMs = 1000;  // at crowdedWindows
constexpr double peerShare = 30;                 // ours at most 1/30 of the Python peer's CPU

// snprintf cuts the text at 63 characters instead of overrunning the buffer, which only numbers of
// dozens of digits would reach.
std::string fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// Three significant digits are as many as a shared machine gives.
std::string figure(double value) {
  // The value is compared before it is rounded: 123.4 gives "123", 12.34 gives "12.3" and 1.234
  // gives "1.23", but 9.996 gives "10.00". Below 1 there are still two decimals, so 0.012 keeps a
  // single significant digit, "0.01".
  if (value >= 100) {
    return fixed(value, 0);
  }
  return fixed(value, value >= 10 ? 1 : 2);
}

std::string mib(double kib) {
  return fixed(kib / kibPerMib, 2);
}

std::string code(const std::string& name) {
  return "`" + name + "`";
}

// CPU per tick as a multiple of the floor F of the same stretch: 18 µs over an F of 4.5 µs is 4.
// The 0 for a stretch without a floor would pass any "at most" test, so whoever judges the value
// has to check floorUs first, as writeTargets does.
double timesF(const RunFigures& run) {
  return run.floorUs > 0 ? run.cpuPerTickUs / run.floorUs : 0;
}

std::string timesFText(const RunFigures& run) {
  return run.floorUs > 0 ? fixed(timesF(run), 1) : "?";
}

// Unlike F, R can be missing because its process stopped answering; its figure is then 0, and "?"
// keeps the division from giving infinity.
std::string timesRText(const RunFigures& run) {
  return run.roundTripFloorUs > 0 ? fixed(run.cpuPerTickUs / run.roundTripFloorUs, 1) : "?";
}

// Takes its own copy because it sorts, which leaves the caller's values in their order. With an
// even count it is the mean of the two middle values: 1, 2, 3 and 10 give 2.5. An empty list gives
// 0, so callers that must tell the two apart check for emptiness themselves.
double median(std::vector<double> values) {
  if (values.empty()) {
    return 0;
  }
  std::sort(values.begin(), values.end());
  const auto middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// A case of the busy desktop, reported on its own.
bool busy(const Case& c) {
  // A negative rate marks an ordinary case. A rate of 0 still counts as busy: it is the same
  // desktop with no changes being made, and it belongs in that section's table.
  return c.floodPerSecond >= 0;
}

std::string caseName(const Case& c) {
  return c.moved ? "moved every tick" : "nothing changes";
}

std::string verdict(bool met) {
  return met ? "met" : "**missed**";
}

// CPU figures from a handful of rounds vary too much to divide by each other, so ratio() requires
// this of both sides.
bool enoughRounds(const RunFigures& run) {
  return run.ticks >= roundsForARatio;
}

// The shell peer sleeps 0.3 s after each round, so it never quite keeps the pace; a tenth
// more is counted as kept.
bool keptPace(const RunFigures& run) {
  // With a tick of 0.3 s the limit is 0.33 s a round: a peer at 0.32 s passes, one at 0.35 s gets
  // the remark in its row.
  return run.secondsPerRound() <= WakeFloor::intervalSeconds * 1.1;
}

// The worst time a move took to show, from the first move on; nothing when a move was
// overtaken or none showed.
std::optional<double> worstMove(const RunFigures& run) {
  // max_element gives end() for an empty list, so that has to be ruled out before the value is
  // read. An overtaken move has no latency in the list; returning a worst of the others would hide
  // it, so one such move is enough to give nothing.
  const auto worst = std::max_element(run.moveLatenciesMs.begin(), run.moveLatenciesMs.end());
  if (worst == run.moveLatenciesMs.end() || run.movesNotShown > 0) {
    return std::nullopt;
  }
  // The list holds the moves of the stretch, and the slowest earlier one is kept apart. With 120
  // and 180 ms in the stretch and 240 ms before it, the result is 240.
  return std::max(*worst, run.worstMoveBeforeStretchMs);
}

// Empty for a run without moves, so its cell stays blank. Latencies of 100, 140 and 250 ms, one
// move overtaken and a slowest earlier move of 310 ms give "140 / 250 (1 overtaken); before the
// stretch, worst 310".
std::string moveShown(const RunFigures& run) {
  if (run.moveLatenciesMs.empty() && run.movesNotShown == 0) {
    return "";
  }
  const auto worst = std::max_element(run.moveLatenciesMs.begin(), run.moveLatenciesMs.end());
  // When every move was overtaken there is no latency to show, and the worst becomes "?".
  std::string text = fixed(median(run.moveLatenciesMs), 0) + " / " +
                     (worst == run.moveLatenciesMs.end() ? "?" : fixed(*worst, 0));
  if (run.movesNotShown > 0) {
    text += " (" + std::to_string(run.movesNotShown) + " overtaken)";
  }
  if (run.worstMoveBeforeStretchMs > 0) {
    text += "; before the stretch, worst " + fixed(run.worstMoveBeforeStretchMs, 0);
  }
  return text;
}

// A figure the counting display gave, or a dash for a run not on it.
std::string countedFigure(const RunFigures& run, double value) {
  // The counts of an uncounted run stay at 0, which printed as a number would read as a follower
  // that asks the server nothing.
  return run.counted ? figure(value) : "–";
}

std::string roundTrips(const RunFigures& run) {
  return run.counted
             ? fixed(run.roundTripsPerTick, 2) + " / " + std::to_string(run.mostRoundTripsInATick)
             : "–";
}

std::string startTimes(const RunFigures& run) {
  return figure(run.readyMs) + " / " + figure(run.firstLineMs) + " / " +
         (run.firstPlacementMs ? figure(*run.firstPlacementMs) : std::string("none"));
}

// A's CPU per tick as a share of B's on the same case, where both ran enough ticks.
std::optional<double> ratio(const RunFigures* a, const RunFigures* b) {
  // Null is accepted on both sides, so callers can pass on the result of a lookup that found no
  // run. For 20 µs against 800 µs the result is 0.025, which the callers that compare with a peer
  // print the other way up, as "1/40.0".
  if (a == nullptr || b == nullptr || !enoughRounds(*a) || !enoughRounds(*b) ||
      b->cpuPerTickUs <= 0) {
    return std::nullopt;
  }
  return a->cpuPerTickUs / b->cpuPerTickUs;
}

// The pointer to member chooses which floor is collected, floorUs or roundTripFloorUs. The runs of
// the peers are included, since a floor belongs to the stretch and not to the follower; a 0 means
// not measured and would pull the median down.
std::vector<double> floors(const Results& results, double RunFigures::*floor) {
  std::vector<double> values;
  for (const auto& c : results.cases) {
    for (const auto& [name, run] : c.runs) {
      if (run.completed && run.*floor > 0) {
        values.push_back(run.*floor);
      }
    }
  }
  return values;
}

// R ÷ F of each stretch that measured both.
std::vector<double> roundTripOverWake(const Results& results) {
  // Divides within each stretch first, where both floors met the same load from other jobs.
  // Dividing the two medians instead would mix stretches measured under different load.
  std::vector<double> values;
  for (const auto& c : results.cases) {
    for (const auto& [name, run] : c.runs) {
      if (run.completed && run.floorUs > 0 && run.roundTripFloorUs > 0) {
        values.push_back(run.roundTripFloorUs / run.floorUs);
      }
    }
  }
  return values;
}

bool anyUncounted(const Results& results) {
  // One uncounted run in any case is enough for writeMethod to add the sentence that explains the
  // dash.
  return std::any_of(results.cases.begin(), results.cases.end(), [](const Case& c) {
    return std::any_of(c.runs.begin(), c.runs.end(),
                       [](const auto& run) { return !run.second.counted; });
  });
}

void writeMethod(std::ostream& out, const Results& results) {
  // In this function c is the conditions of the whole run, not a case as in the functions below.
  const auto& c = results.conditions;
  // Much of this text states numbers and steps that live in other code, such as the 250 windows at
  // a time or the 10 ms sampling. Only the streamed-in values follow the code by themselves; a
  // change to how a run is made or measured needs the wording here changed by hand.
  out << "# Benchmark\n\n"
      << "What following the Settings window costs, from `scripts/benchmark.sh`.\n\n"
      << "**The desktop.** A private Xvfb (960×600) with openbox, a top panel reserving 25 "
         "pixels, N other windows and the stand-in Settings window, frontmost. The first "
      << BenchmarkDesktop::shownWindows
      << " other windows are shown, the rest minimised (Xvfb needs minutes to map thousands of "
         "shown windows; a follower reads a minimised window as it reads a shown one). They are "
         "opened 250 at a time, each group waited for until openbox has listed it and answered "
         "`_NET_REQUEST_FRAME_EXTENTS`, so that openbox is idle when the runs start. Two cases "
         "per N: nothing changes, and the Settings window moved 40 pixels every 0.3 s (asked "
         "of openbox with `_NET_MOVERESIZE_WINDOW`) from half a tick after the follower's "
         "first line on.\n\n"
      << "**Requests and round trips** are counted from outside the follower. Each follower "
         "is started on a display of the benchmark's own (`tools/benchmark/"
         "x_counting_proxy.cpp`), which forwards every connection to the Xvfb unchanged and "
         "reads both directions on the way (`x_request_stream.h`): the client's set-up, then "
         "its requests (a 4-byte header with the length in 4-byte units, or a length of 0 and "
         "a 32-bit length after it, the BIG-REQUESTS form), and the server's replies and "
         "errors with the sequence numbers of the requests they answer. Which requests expect a "
         "reply: the core requests that have one, and every extension request but RandR's "
         "SelectInput and XKB's SelectEvents (the extension of an opcode learnt from the "
         "client's QueryExtension). *Requests* are all the requests sent. A *round trip* is a "
         "request that expects a reply, sent when every "
         "earlier request that expects one had been answered: the requests sent while an "
         "answer is due belong to it, so a batch of any length is one round trip, and each "
         "batch sent after the client had what it asked for is another. The connection's "
         "set-up is not counted. *Most in a tick* is the longest run of round trips in the "
         "stretch each within half a tick (150 ms) of the one before."
      << (anyUncounted(results)
              ? " A build shown with – for these ran on the server's own display instead: "
                "beside the same build counted, it shows what the display in front costs a "
                "follower."
              : "")
      << "\n\n"
      << "**A run.** The follower is started pinned (`taskset`); `ready`, its first line and "
         "its first placement (the first line with `\"visible\":true`) are timed from the "
         "start. Ours is then given 1 s, and its stretch starts at the end of the first second "
         "in which it sent fewer than "
      << fixed(settledRequests, 0)
      << " requests (what it reads once at the start is then behind it; at most "
      << fixed(settleCapSeconds, 0) << " s after the first line), and lasts " << fixed(c.seconds, 0)
      << " s. Its CPU time and wake-ups are its threads' from the scheduler "
         "(`/proc/<pid>/task/<tid>/schedstat`) over the stretch; ticks = stretch / 0.3 s. "
         "*Private* memory is the pages no other process maps (`/proc/<pid>/smaps_rollup`'s "
         "`Private_Clean` + `Private_Dirty`), sampled every 10 ms from the start to the "
         "stretch and every 0.5 s in it: the peak of the samples. Peak RSS is `VmHWM` at the "
         "end of the stretch; it counts the shared libraries' pages, so whether the C++ "
         "runtime is linked statically moves it. A move is shown when the follower writes "
         "its next line; *overtaken* counts the moves the next move came before.\n\n"
      << "**The peers** do the same job the plain way: `tools/benchmark/peer_follower.py` "
         "(python3-xlib, one process, measured like ours) and `tools/benchmark/"
         "peer-follower.sh` (xdotool, xwininfo and xprop; its CPU is the shell's and that of "
         "the tools it waited for, from `/proc/<pid>/stat` in 10 ms clock ticks, its peak RSS "
         "the largest of them, its private memory the shell's). They print a mark after each "
         "round; their stretch runs from mark to mark for at least "
      << fixed(c.seconds, 0) << " s and " << fixed(c.minimumRounds, 0) << " rounds, at most "
      << fixed(c.peerCapSeconds, 0) << " s.\n\n"
      << "**The floor F** is what a bare wake-up every 0.3 s costs on this machine: a thread "
         "of the benchmark sleeping on a 0.3 s grid (`clock_nanosleep`) and doing nothing, "
         "pinned with the followers, its CPU time from the scheduler over the same stretch as "
         "each run. Every CPU figure is also given as × F of its own stretch. A ratio of two "
         "CPU figures is of the same case in this run, and quoted only where each side ran at "
         "least "
      << fixed(roundsForARatio, 0) << " ticks (rounds).\n\n"
      << "**The round-trip floor R** is what a wake-up every 0.3 s that asks the X server "
         "anything costs on this machine: a process of its own "
         "(`tools/benchmark/round_trip_floor.cpp`, plain libxcb), pinned with the followers, "
         "that wakes on a 0.3 s grid of its own and makes one round trip (GetInputFocus) to the "
         "desktop's server each time, its CPU time from the scheduler over the same stretch as "
         "each run. A follower that reads the server afresh at every tick pays at least R before "
         "it reads anything; ours' CPU is also given as × R.\n\n"
      << "**This run.** " << (c.note.empty() ? "" : c.note + ". ") << c.machine
      << ". Followers and F pinned to CPU "
      << (c.cpu >= 0 ? std::to_string(c.cpu) : std::string("(none)"))
      << "; the benchmark, Xvfb and openbox on CPUs " << c.affinity
      << ". Other jobs shared the machine: load average " << c.loadBefore << " at the start, "
      << c.loadAfter << " at the end. The run took " << fixed(c.minutes, 0) << " minutes.";
  // One sentence per floor, with the letter and the member holding it paired up, so that both are
  // worded alike.
  for (const auto& [letter, floor] :
       {std::pair{"F", &RunFigures::floorUs}, std::pair{"R", &RunFigures::roundTripFloorUs}}) {
    const auto values = floors(results, floor);
    // min_element and max_element are dereferenced below, which needs at least one value; without
    // one the sentence is left out.
    if (!values.empty()) {
      out << " " << letter << ": median " << fixed(median(values), 1) << " µs, from "
          << fixed(*std::min_element(values.begin(), values.end()), 1) << " to "
          << fixed(*std::max_element(values.begin(), values.end()), 1) << " µs over "
          << values.size() << " stretches.";
    }
  }
  if (const auto ratios = roundTripOverWake(results); !ratios.empty()) {
    out << " R ÷ F of the same stretch: median " << fixed(median(ratios), 2) << ", from "
        << fixed(*std::min_element(ratios.begin(), ratios.end()), 2) << " to "
        << fixed(*std::max_element(ratios.begin(), ratios.end()), 2) << ".";
  }
  out << "\n\n";
}

void writeOurs(std::ostream& out, const Results& results) {
  out << "## settings-follower\n\n"
      << "| other windows | case | build | CPU per tick (µs) | × F | × R | wake-ups per tick | "
         "requests per tick | round trips per tick, mean / most | private, peak (MiB) | peak "
         "RSS (MiB) | ready / first line / first placement (ms) | move shown after, median / "
         "worst (ms) |\n"
      << "|---:|:---|:---|---:|---:|---:|---:|---:|---:|---:|---:|---:|:---|\n";
  for (const auto& c : results.cases) {
    for (const auto& name : results.ours) {
      // A case this build has no run for gives no row. Busy cases are left to writeBusy, whose
      // table has columns that fit them.
      const auto* ours = c.run(name);
      if (ours == nullptr || busy(c)) {
        continue;
      }
      // The cells have to match the header's thirteen in number and order. The remarks about a run
      // that never settled or had to be killed are therefore added inside the last cell, after the
      // move times, and not as cells of their own.
      out << "| " << c.windows << " | " << caseName(c) << " | " << name << " | "
          << figure(ours->cpuPerTickUs) << " | " << timesFText(*ours) << " | " << timesRText(*ours)
          << " | " << figure(ours->wakeUpsPerTick) << " | "
          << countedFigure(*ours, ours->requestsPerTick) << " | " << roundTrips(*ours) << " | "
          << mib(ours->peakPrivateKiB) << " | " << mib(ours->peakResidentKiB) << " | "
          << startTimes(*ours) << " | " << moveShown(*ours)
          << (ours->settled ? "" : "; its requests never settled")
          << (ours->endedWhenAsked ? "" : "; killed: did not end within a minute of \"close\"")
          << " |\n";
    }
  }
  out << "\n";
}

// The first of ours against each of the others, case by case.
void writeBeforeAfter(std::ostream& out, const Results& results) {
  // A comparison takes two builds. The check also covers an empty list, on which front() must not
  // be called.
  if (results.ours.size() < 2) {
    return;
  }
  const auto& first = results.ours.front();
  for (std::size_t i = 1; i < results.ours.size(); ++i) {
    const auto& other = results.ours[i];
    out << "## " << code(first) << " and " << code(other) << "\n\n"
        << "| other windows | case | CPU per tick, " << first << " / " << other << " (µs) | "
        << other << " ÷ " << first << " | requests per tick | round trips, most "
        << "in a tick | private, peak (MiB) |\n"
        << "|---:|:---|---:|---:|---:|---:|---:|\n";
    // Busy cases are compared here too, unlike in writeOurs, and are told apart by the remark in
    // the first cell.
    for (const auto& c : results.cases) {
      const auto* a = c.run(first);
      const auto* b = c.run(other);
      if (a == nullptr || b == nullptr) {
        continue;
      }
      // The other build is divided by the first, as the column's heading says: 40 µs for the first
      // and 30 µs for the other give 0.75, so a value below 1 means that the other is cheaper.
      const auto share = ratio(b, a);
      out << "| " << c.windows
          << (busy(c) ? " (busy, " + std::to_string(c.floodPerSecond) + " changes/s)"
                      : std::string())
          << " | " << caseName(c) << " | " << figure(a->cpuPerTickUs) << " / "
          << figure(b->cpuPerTickUs) << " | " << (share ? fixed(*share, 2) : std::string("?"))
          << " | " << countedFigure(*a, a->requestsPerTick) << " / "
          << countedFigure(*b, b->requestsPerTick) << " | "
          << (a->counted ? std::to_string(a->mostRoundTripsInATick) : "–") << " / "
          << (b->counted ? std::to_string(b->mostRoundTripsInATick) : "–") << " | "
          << mib(a->peakPrivateKiB) << " / " << mib(b->peakPrivateKiB) << " |\n";
    }
    out << "\n";
  }
}

void writePeerRow(std::ostream& out, const Results& results, const Case& c, const std::string& name,
                  const std::string& label) {
  // Looks into the runs directly, because a peer that never finished a round still gets a row
  // saying so, while a peer that was not started in this case gets none.
  const auto found = c.runs.find(name);
  if (found == c.runs.end()) {
    return;
  }
  const auto& peer = found->second;
  out << "| " << c.windows << " | " << caseName(c) << " | " << label << " | ";
  if (!peer.completed) {
    out << "no round within the cap | | | | | | | | | |\n";
    return;
  }
  std::string shares;
  // Stays true only while each of our builds has a run here whose last event line is the same text
  // as the peer's, so a build without a run also turns the answer into "no". It shows that both
  // followers ended up seeing the same state, without which their costs would not be comparable.
  bool sameLine = true;
  for (const auto& ours : results.ours) {
    // Our build is the numerator, and the share is turned over for the text: 0.025 becomes
    // "1/40.0". The shares of several builds are joined with commas in one cell, each after its
    // build's name.
    const auto* run = c.run(ours);
    const auto share = ratio(run, &peer);
    shares += (shares.empty() ? "" : ", ") + ours + " " +
              (share ? "1/" + figure(1 / *share)
                     : "not quoted: fewer than " + fixed(roundsForARatio, 0) + " rounds");
    sameLine = sameLine && run != nullptr && run->lastLine == peer.lastLine;
  }
  out << fixed(peer.ticks, 0) << " in " << fixed(peer.stretchSeconds, 1) << " s | "
      << fixed(peer.secondsPerRound(), 2) << (keptPace(peer) ? "" : " (pace not kept)") << " | "
      << figure(peer.cpuPerTickUs) << " | " << timesFText(peer) << " | "
      << figure(peer.requestsPerTick) << " | " << figure(peer.roundTripsPerTick) << " | " << shares
      << " | " << mib(peer.peakPrivateKiB) << " | " << mib(peer.peakResidentKiB) << " | "
      << figure(peer.firstLineMs) << " | " << (sameLine ? "yes" : "**no**") << " |\n";
}

void writePeers(std::ostream& out, const Results& results) {
  // Finds out first whether a peer ran at all, so that no heading is left standing over an empty
  // table. The two names are the keys of the peers' runs; writeTargets and writePlotData use the
  // same ones.
  bool any = false;
  for (const auto& c : results.cases) {
    any = any || c.runs.contains("python") || c.runs.contains("shell");
  }
  if (!any) {
    return;
  }
  out << "## The peers, and ours as a share of them\n\n"
      << "| other windows | case | peer | rounds | s per round | CPU per round (µs) | × F | "
         "requests per round | round trips per round | ours ÷ peer, CPU | private, peak (MiB) | "
         "peak RSS (MiB) | first line (ms) | same last line as ours |\n"
      << "|---:|:---|:---|---:|---:|---:|---:|---:|---:|:---|---:|---:|---:|:---|\n";
  for (const auto& c : results.cases) {
    writePeerRow(out, results, c, "python", "Python");
    writePeerRow(out, results, c, "shell", "shell");
  }
  out << "\n";
}

// Percent of one CPU: the microseconds spent in a tick over the microseconds a tick lasts. With a
// tick of 300 ms, 3000 µs is 1 %, and the 2 % allowed on the busy desktop is 6000 µs.
double shareOfACore(const RunFigures& run) {
  return run.cpuPerTickUs / (tickMs * 1000) * 100;
}

void writeBusy(std::ostream& out, const Results& results) {
  bool any = false;
  for (const auto& c : results.cases) {
    for (const auto& name : results.ours) {
      const auto* ours = c.run(name);
      if (ours == nullptr || !busy(c)) {
        continue;
      }
      // The heading waits for the first busy run, because its text quotes that case's N. The rows
      // do not give theirs, so the section describes the desktop rightly as long as the busy cases
      // share one N.
      if (!any) {
        out << "## A busy desktop\n\n"
            << "A private Xvfb without a window manager: N = " << c.windows
            << " other windows (unmapped) and a Settings window of the benchmark's own, listed "
               "on the root as a minimal window manager would list them, Settings on top and "
               "active. Another client changes a property of its own on each of the others in "
               "turn (`tools/benchmark/property_flood.cpp`: a step every millisecond, each "
               "flushed, and a wait for the server every eighth, so that the rate achieved is "
               "what the server took), while the Settings window is moved directly, 40 pixels "
               "every tick. No window manager: openbox selects the same changes and falls "
               "behind such a flood. *Move taken late by* is how long after its time the server "
               "had taken the move: past half a tick, the next move can overtake it whatever "
               "the follower does.\n\n"
            << "| changes a second, asked | achieved | build | CPU per tick (µs) | × F | share "
               "of a core | wake-ups per tick | requests per tick | move shown after, median / "
               "worst (ms) | move taken late by, worst (ms) |\n"
            << "|---:|---:|:---|---:|---:|---:|---:|---:|:---|---:|\n";
        any = true;
      }
      out << "| " << c.floodPerSecond << " | " << fixed(c.floodAchieved, 0) << " | " << name
          << " | " << figure(ours->cpuPerTickUs) << " | " << timesFText(*ours) << " | "
          << fixed(shareOfACore(*ours), 2) << " % | " << figure(ours->wakeUpsPerTick) << " | "
          << countedFigure(*ours, ours->requestsPerTick) << " | " << moveShown(*ours) << " | "
          << fixed(ours->worstMoveDelayMs, 0) << " |\n";
    }
  }
  if (any) {
    out << "\n";
  }
}

// One target: its text, and for each of ours the figure and whether it was met; nothing
// where that follower has no figure for it.
struct Verdict {
  std::string figure;
  bool met = false;
};

// Writes a Markdown table with one column per build, in the order of results.ours. The constructor
// writes the heading at once and row() appends to it, so nothing else may go to the same stream
// between the first row and the last. It holds references, so the stream and the results must
// outlive it.
class TargetTable {
 public:
  TargetTable(std::ostream& out, const Results& results) : out_(out), results_(results) {
    out_ << "## Targets\n\n| target |";
    for (const auto& name : results_.ours) {
      out_ << " " << name << " |";
    }
    out_ << "\n|:---|";
    for (std::size_t i = 0; i < results_.ours.size(); ++i) {
      out_ << ":---|";
    }
    out_ << "\n";
  }

  // Calls judge once per build name and expects a Verdict, or nothing where that build has no
  // figure. Nothing still takes up a cell, which keeps the columns in line: with a figure for the
  // first of two builds only, the row reads "| target | 1.40 ×: met | |". A target that no build
  // has a figure for is left out altogether, so callers need not check beforehand.
  template <typename Judge>
  void row(const std::string& target, Judge judge) {
    std::string cells;
    bool anyFigure = false;
    for (const auto& name : results_.ours) {
      const std::optional<Verdict> v = judge(name);
      anyFigure = anyFigure || v.has_value();
      cells += v ? " " + v->figure + ": " + verdict(v->met) + " |" : " |";
    }
    if (anyFigure) {
      out_ << "| " << target << " |" << cells << "\n";
    }
  }

 private:
  std::ostream& out_;
  const Results& results_;
};

// Passes over busy cases, which may have the same N and also move the window, but ran on another
// kind of desktop. The pointer leads into results.cases and is null when that combination was not
// run.
const Case* findCase(const Results& results, int windows, bool moved) {
  for (const auto& c : results.cases) {
    if (!busy(c) && c.windows == windows && c.moved == moved) {
      return &c;
    }
  }
  return nullptr;
}

// A set, so the two cases of one N give a single entry, and the counts come out in ascending order
// for the rows of the targets and of the plot.
std::set<int> windowCounts(const Results& results) {
  std::set<int> counts;
  for (const auto& c : results.cases) {
    if (!busy(c)) {
      counts.insert(c.windows);
    }
  }
  return counts;
}

void writeTargets(std::ostream& out, const Results& results) {
  // Constructing the table writes its heading, so this has to come before the first row.
  TargetTable table(out, results);
  const auto counts = windowCounts(results);
  table.row(
      "round trips in one tick, at every N and in both cases: at most " +
          std::to_string(mostRoundTrips),
      [&](const std::string& name) -> std::optional<Verdict> {
        std::optional<Verdict> v;
        // Starts below 0 so that a build with no round trips at all still gets a verdict. From
        // there only a higher figure replaces the one held: with 1, 1 and 2 over three cases the
        // cell names the third, and the target counts as missed because of it.
        int most = -1;
        for (const auto& c : results.cases) {
          const auto* run = c.run(name);
          if (run == nullptr || busy(c) || !run->counted || run->mostRoundTripsInATick <= most) {
            continue;
          }
          most = run->mostRoundTripsInATick;
          v = Verdict{std::to_string(most) + " (N = " + std::to_string(c.windows) + ", " +
                          caseName(c) + ")",
                      most <= mostRoundTrips};
        }
        return v;
      });
  for (const int n : counts) {
    for (const bool moved : {false, true}) {
      const Case* c = findCase(results, n, moved);
      if (c == nullptr) {
        continue;
      }
      table.row("CPU per tick, N = " + std::to_string(n) + ", " + caseName(*c) + ": at most " +
                    fixed(cpuTargetF, 0) + " × F",
                [&](const std::string& name) -> std::optional<Verdict> {
                  const auto* run = c->run(name);
                  // Without a floor timesF gives 0, which would count as met.
                  if (run == nullptr || run->floorUs <= 0) {
                    return std::nullopt;
                  }
                  // The text is rounded, the judgement is not: 4.04 × F is shown as "4.0 × F" and
                  // is still missed.
                  return Verdict{timesFText(*run) + " × F (" + figure(run->cpuPerTickUs) + " µs)",
                                 timesF(*run) <= cpuTargetF};
                });
    }
  }
  for (const bool moved : {false, true}) {
    const Case* crowded = findCase(results, crowdedWindows, moved);
    const Case* empty = findCase(results, 0, moved);
    // The row needs both ends, so a run of the benchmark without N = 0 or without the crowded N
    // does not have it.
    if (crowded == nullptr || empty == nullptr) {
      continue;
    }
    table.row("CPU per tick at N = " + std::to_string(crowdedWindows) + " against N = 0, " +
                  caseName(*crowded) + ": at most " + fixed(crowdedCostRatio, 1) + " ×",
              [&](const std::string& name) -> std::optional<Verdict> {
                // 42 µs at the crowded N against 30 µs at 0 gives "1.40 ×", within the 1.5
                // allowed. Too few ticks on either side leave the cell empty.
                const auto share = ratio(crowded->run(name), empty->run(name));
                if (!share) {
                  return std::nullopt;
                }
                return Verdict{fixed(*share, 2) + " ×", *share <= crowdedCostRatio};
              });
  }
  for (const int n : counts) {
    const Case* c = findCase(results, n, true);
    if (c == nullptr) {
      continue;
    }
    table.row("a move shown within one tick at N = " + std::to_string(n) + ", from the first on",
              [&](const std::string& name) -> std::optional<Verdict> {
                const auto* run = c->run(name);
                if (run == nullptr) {
                  return std::nullopt;
                }
                // Having no worst time is a miss here and not a missing figure, so the verdict is
                // given all the same, with the number of moves overtaken. A run in which no move
                // was shown reads "0 overtaken" and is missed as well.
                const auto worst = worstMove(*run);
                return Verdict{worst ? "worst " + fixed(*worst, 0) + " ms"
                                     : std::to_string(run->movesNotShown) + " overtaken",
                               worst && *worst <= tickMs};
              });
  }
  for (const auto& c : results.cases) {
    if (!busy(c)) {
      continue;
    }
    table.row("busy desktop, " + std::to_string(c.floodPerSecond) +
                  " changes a second: every move shown within one tick, at most " +
                  fixed(busyShareOfACore, 0) + " % of a core",
              [&](const std::string& name) -> std::optional<Verdict> {
                const auto* run = c.run(name);
                if (run == nullptr) {
                  return std::nullopt;
                }
                const auto worst = worstMove(*run);
                const double share = shareOfACore(*run);
                // Both conditions have to hold: a worst of 180 ms at 2.40 % of a core is missed
                // because of the second. The test of worst comes first, since an empty optional
                // must not be read.
                return Verdict{(worst ? "worst " + fixed(*worst, 0) + " ms"
                                      : std::to_string(run->movesNotShown) + " overtaken") +
                                   ", " + fixed(share, 2) + " %",
                               worst && *worst <= tickMs && share <= busyShareOfACore};
              });
  }
  // Each N has a bound of its own. If that N was not run, no build has a peak and row() drops the
  // target.
  for (const auto& target : {std::pair{privateTargetWindows, privateTargetKiB},
                             std::pair{crowdedWindows, crowdedPrivateTargetKiB}}) {
    const int n = target.first;
    const double bound = target.second;
    table.row("private memory at N = " + std::to_string(n) + ", peak of both cases: at most " +
                  mib(bound) + " MiB",
              [&](const std::string& name) -> std::optional<Verdict> {
                // Optional, to tell a build that did not run from one with a figure. Peaks of 1800
                // and 1900 KiB in the two cases give 1900, shown as "1.86 MiB" and within 2048.
                std::optional<double> peak;
                for (const bool moved : {false, true}) {
                  const Case* c = findCase(results, n, moved);
                  if (const auto* run = c == nullptr ? nullptr : c->run(name)) {
                    peak = std::max(peak.value_or(0), run->peakPrivateKiB);
                  }
                }
                if (!peak) {
                  return std::nullopt;
                }
                return Verdict{mib(*peak) + " MiB", *peak <= bound};
              });
  }
  table.row("\"ready\" and the first line at once (before a tick has passed), at every N",
            [&](const std::string& name) -> std::optional<Verdict> {
              std::optional<Verdict> v;
              double latest = -1;
              for (const auto& c : results.cases) {
                const auto* run = c.run(name);
                // Keeps the run with the latest first line and judges that one alone. This covers
                // "ready" in the other runs too, as it comes before the first line: if the latest
                // first line is within a tick, so is everything earlier.
                if (run == nullptr || busy(c) || run->firstLineMs <= latest) {
                  continue;
                }
                latest = run->firstLineMs;
                v = Verdict{"ready " + figure(run->readyMs) + " ms, first line " +
                                figure(run->firstLineMs) + " ms (N = " + std::to_string(c.windows) +
                                ", " + caseName(c) + ")",
                            run->readyMs < tickMs && run->firstLineMs < tickMs};
              }
              return v;
            });
  table.row("the first placement at N = " + std::to_string(crowdedWindows) + ": within " +
                fixed(firstPlacementTargetMs / 1000, 0) + " s",
            [&](const std::string& name) -> std::optional<Verdict> {
              bool ran = false;
              // Once empty it stays empty, because the step below needs an earlier value as well
              // as a placement in this run. 640 ms in one case and no placement in the other
              // therefore give "none", in either order, and the target is missed.
              std::optional<double> latest = 0;  // nothing once a run placed nothing
              for (const bool moved : {false, true}) {
                const Case* c = findCase(results, crowdedWindows, moved);
                const auto* run = c == nullptr ? nullptr : c->run(name);
                if (run == nullptr) {
                  continue;
                }
                ran = true;
                // The value is wrapped explicitly because a double and nullopt have no common type
                // for the two branches.
                latest = run->firstPlacementMs && latest
                             ? std::optional(std::max(*latest, *run->firstPlacementMs))
                             : std::nullopt;
              }
              // Tells a build that was not run at this N, whose cell stays empty, from one that
              // ran and placed nothing.
              if (!ran) {
                return std::nullopt;
              }
              return Verdict{latest ? figure(*latest) + " ms" : "none",
                             latest && *latest <= firstPlacementTargetMs};
            });
  for (const auto& c : results.cases) {
    if (busy(c) || !c.runs.contains("python")) {
      continue;
    }
    table.row("CPU against the Python peer at N = " + std::to_string(c.windows) + ", " +
                  caseName(c) + ": at most 1/" + fixed(peerShare, 0),
              [&](const std::string& name) -> std::optional<Verdict> {
                const auto share = ratio(c.run(name), c.run("python"));
                if (!share) {
                  return std::nullopt;
                }
                // A share of 0.02 is shown as "1/50.0" and met, as it lies below 1/30, about
                // 0.033; in the text a larger number after the slash is the better one.
                return Verdict{"1/" + figure(1 / *share), *share <= 1 / peerShare};
              });
  }
  // The picture is referred to by a relative name, so it is shown when it lies beside the report.
  out << "\n![CPU per tick against N](benchmark.png)\n";
}

// Always gives a value, "?" if need be, because the plot's columns are told apart by position
// alone.
std::string plotValue(const Case* c, const std::string& name) {
  const auto* run = c == nullptr ? nullptr : c->run(name);
  return run == nullptr || run->ticks <= 0 ? "?" : fixed(run->cpuPerTickUs, 1);
}

}  // namespace

void writeReport(std::ostream& out, const Results& results) {
  // The method comes first because it explains F, R, the dash and what a tick is, which the tables
  // after it use. The sections on several builds, on the peers and on the busy desktop write
  // nothing when the results hold none.
  writeMethod(out, results);
  writeOurs(out, results);
  writeBeforeAfter(out, results);
  writePeers(out, results);
  writeBusy(out, results);
  writeTargets(out, results);
}

// One line per N: N, then two columns per follower (nothing changes, moved), then F. The peers
// have their columns even when they did not run, so with one build a line has eight values, such
// as "1000 18.2 20.1 ? ? ? ? 5.0". The titles contain spaces and are therefore quoted.
void writePlotData(std::ostream& out, const Results& results) {
  std::vector<std::string> names = results.ours;
  names.insert(names.end(), {"python", "shell"});
  out << "N";
  for (const auto& name : names) {
    out << " \"" << name << ", nothing changes\" \"" << name << ", moved\"";
  }
  out << " F\n";
  for (const int n : windowCounts(results)) {
    const Case* quiet = findCase(results, n, false);
    const Case* moved = findCase(results, n, true);
    std::vector<double> floorValues;
    for (const Case* c : {quiet, moved}) {
      // The conditional gives a map by value, so this goes over a copy, or an empty map when the
      // case was not run; the loop keeps it alive until it ends.
      for (const auto& [name, run] : c == nullptr ? std::map<std::string, RunFigures>{} : c->runs) {
        if (run.completed && run.floorUs > 0) {
          floorValues.push_back(run.floorUs);
        }
      }
    }
    out << n;
    for (const auto& name : names) {
      out << " " << plotValue(quiet, name) << " " << plotValue(moved, name);
    }
    // F does not depend on the follower, so one value per N will do: the median over the completed
    // runs of both cases, peers included.
    out << " " << (floorValues.empty() ? "?" : fixed(median(floorValues), 1)) << "\n";
  }
}

}  // namespace sf::benchmark
