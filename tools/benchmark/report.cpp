/*
 * Turns the results of a finished benchmark run into a markdown page and a whitespace-separated
 * plot table, both written to a stream the caller supplies. Nothing is measured or changed here:
 * the section writers walk the same list of cases and each picks the ones it reports, the
 * busy-desktop cases going into a section and target rows of their own. Small helpers format the
 * numbers, and a figure that was not measured is mostly shown as "?". The targets are judged from
 * the raw figures, with limits held in the constants at the top.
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

// A double, so that dividing a KiB figure by it keeps the fraction.
constexpr double kibPerMib = 1024;
// The two CPU limits are multiples of the floor measured beside each run, not microseconds, so
// they move with the speed of the machine.
constexpr double quietTargetF = 2;
constexpr double movedTargetF = 3;
// 4 × 1024 = 4096 KiB, compared with the peak in KiB. The target row spells out "at most 4 MiB" as
// plain text, so a change here needs the same change there; the same goes for the 8 MiB limit
// below.
constexpr double residentTargetKiB = 4 * kibPerMib;
constexpr int residentTargetWindows = 1000;
constexpr double crowdedResidentTargetKiB = 8 * kibPerMib;  // at N = latencyTargetWindows
// Matched by equality, as are the other window counts here: a run with no case at exactly this N
// gets no rows for these targets, neither met nor missed.
constexpr int latencyTargetWindows = 20000;
// At N = latencyTargetWindows ticks are quiet this soon after the first event.
constexpr double quietWithinMs = 5000;
// Added to the time of the first read when the quiet-ticks target is judged. It has to agree with
// the 1 s pause that the page says each run is given before its stretch.
constexpr double warmUpMs = 1000;
// One tick in milliseconds, also used as the limit for the first event and for showing a move.
constexpr double tickMs = WakeFloor::intervalSeconds * 1000;
constexpr int ratioWindows = 100;

// The result is rounded, not cut, to the given decimals. snprintf bounds the text by the buffer,
// so an enormous value loses its tail instead of overrunning it.
std::string fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// Three significant digits are as many as a shared machine gives.
std::string figure(double value) {
  // 123.4 gives "123", 12.34 gives "12.3" and 1.234 gives "1.23". The limits are tested before
  // rounding, so 9.996 comes out as "10.00". Values below 1 still get two decimals: 0.05 stays
  // "0.05".
  if (value >= 100) {
    return fixed(value, 0);
  }
  return fixed(value, value >= 10 ? 1 : 2);
}

// Cost as a multiple of the run's own floor: 90 µs over a floor of 30 µs gives "3.0". A floor of
// zero means there is nothing to divide by, hence the "?".
std::string timesF(const RunFigures& run) {
  return run.floorUs > 0 ? fixed(run.cpuPerTickUs / run.floorUs, 1) : "?";
}

// Takes its values by copy because it sorts them; the caller's list keeps its order. An empty list
// gives 0, so callers that must tell "none" from zero check for that first.
double median(std::vector<double> values) {
  if (values.empty()) {
    return 0;
  }
  std::sort(values.begin(), values.end());
  const auto middle = values.size() / 2;
  // With an even count the two central values are averaged: for 1, 3, 5, 9 the middle index is 2,
  // and (3 + 5) / 2 = 4.
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// A case of the busy desktop, reported on its own.
bool busy(const Case& c) {
  // The default of -1 marks an ordinary case. A rate of 0 is still a busy case: the same desktop
  // with no changes asked for, a baseline for the other rates.
  return c.floodPerSecond >= 0;
}

std::string caseName(const Case& c) {
  return c.moved ? "moved every tick" : "nothing changes";
}

std::string verdict(bool met) {
  return met ? "met" : "**missed**";
}

bool enoughRounds(const RunFigures& run) {
  return run.ticks >= roundsForARatio;
}

// The shell peer sleeps 0.3 s after each round, so it never quite keeps the pace; a tenth
// more is counted as kept.
bool keptPace(const RunFigures& run) {
  // Judged on the average over the stretch, so single slow rounds can hide behind quick ones.
  return run.secondsPerRound() <= WakeFloor::intervalSeconds * 1.1;
}

// Builds one table cell. Latencies of 120, 150 and 290 ms with one move overtaken give "150 / 290
// (1 overtaken)"; a run without moves leaves the cell blank.
std::string moveShown(const RunFigures& run) {
  if (run.moveLatenciesMs.empty() && run.movesNotShown == 0) {
    return "";
  }
  // Gives end() when no move was shown but some were overtaken, so it is compared with end()
  // before it is read.
  const auto worst = std::max_element(run.moveLatenciesMs.begin(), run.moveLatenciesMs.end());
  std::string text = fixed(median(run.moveLatenciesMs), 0) + " / " +
                     (worst == run.moveLatenciesMs.end() ? "?" : fixed(*worst, 0));
  if (run.movesNotShown > 0) {
    text += " (" + std::to_string(run.movesNotShown) + " overtaken)";
  }
  // Moves made before the measured stretch are kept out of the median and worst, and named
  // separately here.
  if (run.worstMoveBeforeStretchMs > 0) {
    text += "; before the stretch, worst " + fixed(run.worstMoveBeforeStretchMs, 0);
  }
  return text;
}

// How long after ours' first event the probe of the same case found the first read done.
std::optional<double> firstReadAfterEventMs(const Case& c) {
  // run() also gives null for a run that did not complete, so an unfinished run is treated like an
  // absent one.
  const auto* ours = c.run("ours");
  if (ours == nullptr || !c.firstReadMs) {
    return std::nullopt;
  }
  // The two times come from separate runs, each counted from its own start, so the read can seem
  // to precede the event: 250 ms against 280 ms gives 0, not -30.
  return std::max(0.0, *c.firstReadMs - ours->firstEventMs);
}

// Gathers the floor of each completed run, peers and busy cases included, since each was measured
// over a stretch of its own. Runs without a floor are left out so that zeros do not drag the
// median down.
std::vector<double> floors(const Results& results) {
  std::vector<double> values;
  for (const auto& c : results.cases) {
    for (const auto& [name, run] : c.runs) {
      if (run.completed && run.floorUs > 0) {
        values.push_back(run.floorUs);
      }
    }
  }
  return values;
}

// Only the values streamed in come from the results or from constants. Numbers inside the prose,
// such as 0.3 s, 40 pixels or 250 at a time, are plain text and have to be edited by hand when the
// benchmark changes.
void writeConditions(std::ostream& out, const Results& results) {
  const auto& c = results.conditions;
  out << "# Benchmark\n\n"
      << "What following the Settings window costs, from `scripts/benchmark.sh`: a private "
         "Xvfb (960×600) with openbox, a top panel reserving 25 pixels, N other windows (the "
         "first "
      << BenchmarkDesktop::shownWindows
      << " shown, the rest minimised: Xvfb needs minutes to map thousands of shown windows, "
         "and the follower reads a minimised window as it reads a shown one) and the stand-in "
         "Settings window, frontmost. Two cases per N: nothing changes, and the Settings "
         "window moved 40 pixels every 0.3 s, from 0.15 s after the follower's first event on (so "
         "the time a move takes to show is mostly where it fell between two ticks).\n\n"
      << "Machine: " << c.machine << ". "
      << (c.cpu >= 0 ? "Followers and the floor pinned to CPU " + std::to_string(c.cpu)
                     : std::string("Not pinned"))
      << "; Xvfb and openbox not pinned. Load average (1, 5, 15 min) " << c.loadBefore
      << " at the start, " << c.loadAfter << " at the end: the machine was shared with other "
      << "builds and tests. The whole run took " << fixed(c.minutes, 0) << " minutes.\n\n"
      << "**The floor F** is what a bare wake-up every 0.3 s costs here: a thread of the "
         "benchmark sleeping on a 0.3 s grid the way the run loop does (in the main loop's own "
         "wait until the next firing: epoll on Linux) and doing nothing, pinned like the "
         "followers, its "
         "CPU time read from the scheduler (`/proc/<pid>/task/<tid>/schedstat`) over the same "
         "stretch as each measured run. No tick at this rate can cost less. Every CPU figure "
         "below is also given as × F of its own stretch.\n\n";
  // The check for an empty list also protects the min_element and max_element below, whose result
  // could not be dereferenced without a value.
  const auto values = floors(results);
  if (!values.empty()) {
    out << "F in this run: median " << fixed(median(values), 1) << " µs, from "
        << fixed(*std::min_element(values.begin(), values.end()), 1) << " to "
        << fixed(*std::max_element(values.begin(), values.end()), 1) << " µs over " << values.size()
        << " stretches.\n\n";
  }
  out << "**How each is measured.** Each run starts the follower (pinned with `taskset`), "
         "times its first event line from the start, gives it 1 s, then measures a stretch of "
         "at least "
      << fixed(c.seconds, 0)
      << " s. Ours is given its 1 s after its model's first read is done, too (every window "
         "read whole, and what came before the root's selection read again): a separate run "
         "of the same follower with the backend's counters (`tick-probe`), run first in each "
         "case, says when that was, and the table gives it (from the start). "
         "Ours (settings-follower) ticks on the run loop's 0.3 s grid: ticks = stretch / "
         "0.3 s (where its ticks take longer than that, as a first event later than 0.3 s and "
         "overtaken moves show, its figures are per 0.3 s rather than per tick); CPU and "
         "wake-ups are its threads' from schedstat. The peers print a mark after "
         "each round and their stretch runs from mark to mark, drawn out until it holds "
      << fixed(c.minimumRounds, 0) << " rounds or " << fixed(c.peerCapSeconds, 0)
      << " s have passed. The Python peer (`tools/benchmark/peer_follower.py`, python3-xlib, "
         "one process) is measured like ours. The shell peer "
         "(`tools/benchmark/peer-follower.sh`, xdotool, xwininfo and xprop) spawns its tools: "
         "its CPU is the shell's and that of the tools it waited for, from "
         "`/proc/<pid>/stat` (10 ms clock ticks), and its peak memory is that of the largest "
         "of them. Peak memory is VmHWM from `/proc/<pid>/status` at the end of the stretch. "
         "Round trips per tick come from the probe's run, over its ticks after the first read "
         "was done, as a count of the backend's waits for the server. A move is shown when the "
         "follower writes its next line; \"overtaken\" counts moves the next move came "
         "before. The move is asked of openbox (`_NET_MOVERESIZE_WINDOW`). openbox handles its "
         "events one at a time against its whole queue: opened all at once, thousands of "
         "windows leave it a backlog of tens of minutes that a move waits behind. The other "
         "windows are therefore opened 250 at a time, each group waited for until openbox has "
         "listed it and answered `_NET_REQUEST_FRAME_EXTENTS` (handled in order), so that "
         "openbox is idle when the runs start.\n\n";
}

void writeOurs(std::ostream& out, const Results& results) {
  out << "## settings-follower\n\n"
      << "| other windows | case | CPU per tick (µs) | × F | wake-ups per tick | round trips "
         "per tick | peak RSS (MiB) | first event (ms) | first read done (ms) | move shown "
         "after, median / worst (ms) |\n"
      << "|---:|:---|---:|---:|---:|---:|---:|---:|---:|:---|\n";
  // Cells must follow the order of the ten headings above. Round trips and the first read belong
  // to the case, not to the run, because the separate probe run supplies them; either may be
  // missing while the rest of the row is there.
  for (const auto& c : results.cases) {
    const auto* ours = c.run("ours");
    if (ours == nullptr || busy(c)) {
      continue;
    }
    out << "| " << c.windows << " | " << caseName(c) << " | " << figure(ours->cpuPerTickUs) << " | "
        << timesF(*ours) << " | " << figure(ours->wakeUpsPerTick) << " | "
        << (c.roundTripsPerTick ? fixed(*c.roundTripsPerTick, 2) : "?") << " | "
        << fixed(ours->peakResidentKiB / kibPerMib, 1) << " | " << figure(ours->firstEventMs)
        << " | " << (c.firstReadMs ? figure(*c.firstReadMs) : "?") << " | " << moveShown(*ours)
        << (ours->endedWhenAsked ? "" : "; killed: did not end within a minute of \"close\"")
        << " |\n";
  }
  out << "\n";
}

void writePeerRow(std::ostream& out, const Case& c, const std::string& name,
                  const std::string& label) {
  // Looks in the map directly instead of calling run(), which returns null both for a peer that
  // was not run and for one that did not complete. The first gets no row, the second a row saying
  // so.
  const auto found = c.runs.find(name);
  if (found == c.runs.end()) {
    return;
  }
  const auto& peer = found->second;
  out << "| " << c.windows << " | " << caseName(c) << " | " << label << " | ";
  if (!peer.completed) {
    // The empty cells fill the row up to the table's eleven columns.
    out << "no round within the cap | | | | | | | |\n";
    return;
  }
  const auto* ours = c.run("ours");
  // Stays in place unless both sides have enough rounds, and so also when ours did not complete.
  // Otherwise 1500 µs for the peer against 30 µs for ours gives "1/50.0".
  std::string ratio = "not quoted: fewer than " + fixed(roundsForARatio, 0) + " rounds";
  if (ours != nullptr && enoughRounds(peer) && enoughRounds(*ours)) {
    ratio = "1/" + figure(peer.cpuPerTickUs / ours->cpuPerTickUs);
  }
  // The last cell compares the final line each follower wrote, a check that both ended up
  // reporting the same thing. Without a completed run of ours it reads "no".
  out << fixed(peer.ticks, 0) << " in " << fixed(peer.stretchSeconds, 1) << " s | "
      << fixed(peer.secondsPerRound(), 2) << (keptPace(peer) ? "" : " (pace not kept)") << " | "
      << figure(peer.cpuPerTickUs) << " | " << timesF(peer) << " | " << ratio << " | "
      << fixed(peer.peakResidentKiB / kibPerMib, 1) << " | " << figure(peer.firstEventMs) << " | "
      << (ours != nullptr && ours->lastLine == peer.lastLine ? "yes" : "**no**") << " |\n";
}

void writePeers(std::ostream& out, const Results& results) {
  out << "## The peers, and ours as a share of them\n\n"
      << "| other windows | case | peer | rounds | s per round | CPU per round (µs) | × F | "
         "ours ÷ peer, CPU | peak RSS (MiB) | first event (ms) | same last line as ours |\n"
      << "|---:|:---|:---|---:|---:|---:|---:|:---|---:|---:|:---|\n";
  for (const auto& c : results.cases) {
    // The first name is the key in the case's runs, the second what the reader sees.
    writePeerRow(out, c, "python", "Python");
    writePeerRow(out, c, "shell", "shell");
  }
  out << "\n";
}

void writeCpuTargets(std::ostream& out, const Results& results) {
  for (const auto& c : results.cases) {
    const auto* ours = c.run("ours");
    // The moved case has a target up to 5000 windows; the quiet one at every N.
    if (ours == nullptr || busy(c) || ours->floorUs <= 0 || (c.moved && c.windows > 5000)) {
      continue;
    }
    const double bound = c.moved ? movedTargetF : quietTargetF;
    const double times = ours->cpuPerTickUs / ours->floorUs;
    // The verdict uses the unrounded ratio, so a quiet case at 2.04 × F prints "2.0 × F" and is
    // still missed.
    out << "| CPU per tick, " << caseName(c) << ", N = " << c.windows << ": at most "
        << fixed(bound, 0) << " × F | " << fixed(times, 1) << " × F (" << figure(ours->cpuPerTickUs)
        << " µs) | " << verdict(times <= bound) << " |\n";
  }
}

void writeOtherTargets(std::ostream& out, const Results& results) {
  for (const auto& c : results.cases) {
    const auto* ours = c.run("ours");
    if (ours == nullptr || busy(c)) {
      continue;
    }
    if (c.windows == residentTargetWindows && !c.moved) {
      out << "| peak RSS at N = " << c.windows << ": at most 4 MiB | "
          << fixed(ours->peakResidentKiB / kibPerMib, 2) << " MiB | "
          << verdict(ours->peakResidentKiB <= residentTargetKiB) << " |\n";
    }
    if (c.windows == latencyTargetWindows && !c.moved) {
      out << "| peak RSS at N = " << c.windows << ": at most 8 MiB | "
          << fixed(ours->peakResidentKiB / kibPerMib, 2) << " MiB | "
          << verdict(ours->peakResidentKiB <= crowdedResidentTargetKiB) << " |\n";
      // "300 ms" is plain text while the comparison uses tickMs; the two must be kept in step.
      out << "| first event at N = " << c.windows << ": within 300 ms | "
          << figure(ours->firstEventMs) << " ms | " << verdict(ours->firstEventMs <= tickMs)
          << " |\n";
      // The stretch, measured against the CPU target above, starts a warm-up after the first
      // read.
      const auto readAfter = firstReadAfterEventMs(c);
      // A first read 3900 ms after the first event is met, as 3900 + 1000 is within 5000; at 4100
      // ms it is missed. An unknown time counts as missed.
      out << "| quiet ticks from within " << fixed(quietWithinMs / 1000, 0)
          << " s of the first event at N = " << c.windows
          << ": the stretch starts a second after the first read | "
          << (readAfter ? "first read done " + figure(*readAfter) + " ms after the first event"
                        : std::string("first read not done"))
          << " | " << verdict(readAfter && *readAfter + warmUpMs <= quietWithinMs) << " |\n";
    }
    if (c.windows == latencyTargetWindows && c.moved) {
      const auto worst =
          std::max_element(ours->moveLatenciesMs.begin(), ours->moveLatenciesMs.end());
      // Takes in the moves before the stretch too: 250 ms within it and 320 ms before it give 320.
      // The 0 is only a filler for a run with no move shown, which prints "?" and cannot be met.
      const double worstMs = worst == ours->moveLatenciesMs.end()
                                 ? 0
                                 : std::max(*worst, ours->worstMoveBeforeStretchMs);
      // Requires at least one move shown, so a run without latencies does not pass for lack of a
      // bad one.
      const bool met =
          worst != ours->moveLatenciesMs.end() && worstMs <= tickMs && ours->movesNotShown == 0;
      out << "| a move shown within one tick at N = " << c.windows
          << ", from the first move on | worst "
          << (worst == ours->moveLatenciesMs.end() ? "?" : fixed(worstMs, 0)) << " ms, "
          << ours->movesNotShown << " overtaken | " << verdict(met) << " |\n";
    }
    // Applies to the quiet and the moved case alike.
    if (c.windows == ratioWindows) {
      for (const std::string peer : {"python", "shell"}) {
        const auto* p = c.run(peer);
        // An absent or unfinished peer counts as 0 rounds, so its row appears as missed instead of
        // silently dropping out.
        const double rounds = p == nullptr ? 0 : p->ticks;
        out << "| ratio to the " << peer << " peer at N = " << c.windows << ", " << caseName(c)
            << ": from at least " << fixed(roundsForARatio, 0) << " rounds | " << fixed(rounds, 0)
            << " rounds | " << verdict(rounds >= roundsForARatio) << " |\n";
      }
    }
  }
}

// The worst time a move took to show, when every move showed.
std::optional<double> worstMove(const RunFigures& run) {
  // An overtaken move has no latency of its own, so the maximum of the others would understate the
  // worst; the result is then empty.
  const auto worst = std::max_element(run.moveLatenciesMs.begin(), run.moveLatenciesMs.end());
  if (worst == run.moveLatenciesMs.end() || run.movesNotShown > 0) {
    return std::nullopt;
  }
  return *worst;
}

double shareOfACore(const RunFigures& run) {
  // The tick is converted to microseconds to match the CPU figure: with a 0.3 s tick, 6000 µs out
  // of 300,000 is 2 %.
  return run.cpuPerTickUs / (tickMs * 1000) * 100;
}

void writeBusy(std::ostream& out, const Results& results) {
  bool any = false;
  for (const auto& c : results.cases) {
    const auto* ours = c.run("ours");
    if (ours == nullptr || !busy(c)) {
      continue;
    }
    // The heading waits for the first busy case, so a run without any has no empty section. N is
    // named only here, from that first case, and the rows do not repeat it: busy cases are
    // expected to share one window count.
    if (!any) {
      out << "## A busy desktop\n\n"
          << "A private Xvfb without a window manager: N = " << c.windows
          << " other windows (unmapped) and a Settings window of the benchmark's own, listed on "
             "the root as a minimal window manager would list them, Settings on top and "
             "active. Another client changes a property of its own on each of the others in "
             "turn (`tools/benchmark/property_flood.cpp`: a step every millisecond, each "
             "flushed, and a wait for the server every eighth, so that the rate achieved is "
             "what the server took). Ours selects property changes on every listed window, so "
             "each change is an event it reads. No window manager, because openbox selects the "
             "same changes and falls behind such a flood (at 30,000 a second the moves asked of "
             "it never happened): the Settings window is moved directly, 40 pixels every tick, "
             "as in the moved case above. "
             "\"Move taken late by\" is how long after its time the server had taken the move "
             "(the benchmark waits for that): a move taken more than half a tick late falls after "
             "the tick it was meant for, and the next move can overtake it whatever the "
             "follower does.\n\n"
          << "| changes a second, asked | achieved | CPU per tick (µs) | × F | share of a core | "
             "wake-ups per tick | move shown after, median / worst (ms) | move taken late by, "
             "worst (ms) |\n"
          << "|---:|---:|---:|---:|---:|---:|:---|---:|\n";
      any = true;
    }
    out << "| " << c.floodPerSecond << " | " << fixed(c.floodAchieved, 0) << " | "
        << figure(ours->cpuPerTickUs) << " | " << timesF(*ours) << " | "
        << fixed(shareOfACore(*ours), 2) << " % | " << figure(ours->wakeUpsPerTick) << " | "
        << moveShown(*ours) << " | " << fixed(ours->worstMoveDelayMs, 0) << " |\n";
  }
  if (any) {
    // The blank line ends the markdown table before the next section.
    out << "\n";
  }
}

void writeBusyTargets(std::ostream& out, const Results& results) {
  for (const auto& c : results.cases) {
    const auto* ours = c.run("ours");
    if (ours == nullptr || !busy(c)) {
      continue;
    }
    const auto worst = worstMove(*ours);
    const double share = shareOfACore(*ours);
    // Both conditions share one verdict: a single overtaken move misses it however small the CPU
    // share. The test of worst comes first, so an empty value is never read.
    out << "| busy desktop, " << c.floodPerSecond
        << " changes a second: every move shown within one tick, at most 2 % of a core | worst "
        << (worst ? fixed(*worst, 0) + " ms" : std::string("? (a move overtaken)")) << ", "
        << fixed(share, 2) << " % | " << verdict(worst && *worst <= tickMs && share <= 2) << " |\n";
  }
}

void writeTargets(std::ostream& out, const Results& results) {
  out << "## Targets\n\n| target | figure | |\n|:---|---:|:---|\n";
  // The three writers add rows to one table, so none of them may write a blank line or a heading
  // in between.
  writeCpuTargets(out, results);
  writeOtherTargets(out, results);
  writeBusyTargets(out, results);
  out << "\n![CPU per tick against N](benchmark.png)\n";
}

// Accepts a null case, for an N measured only quiet or only moved. The "?" keeps the column
// filled, so later columns do not shift.
std::string plotValue(const Case* c, const std::string& name) {
  const auto* run = c == nullptr ? nullptr : c->run(name);
  return run == nullptr || run->ticks <= 0 ? "?" : fixed(run->cpuPerTickUs, 1);
}

}  // namespace

void writeReport(std::ostream& out, const Results& results) {
  writeConditions(out, results);
  writeOurs(out, results);
  writePeers(out, results);
  writeBusy(out, results);
  writeTargets(out, results);
}

void writePlotData(std::ostream& out, const Results& results) {
  // A set, because the quiet and the moved case share an N and must end up on one line; it also
  // puts the lines in ascending order of N.
  std::set<int> windowCounts;
  for (const auto& c : results.cases) {
    if (!busy(c)) {
      windowCounts.insert(c.windows);
    }
  }
  out << "# N ours-quiet ours-moved python-quiet python-moved shell-quiet shell-moved floor\n";
  for (const int n : windowCounts) {
    // These point into results.cases, which stays unchanged meanwhile. If two cases had the same N
    // and the same kind, the later one would be plotted.
    const Case* quiet = nullptr;
    const Case* moved = nullptr;
    std::vector<double> floorValues;
    for (const auto& c : results.cases) {
      if (c.windows != n || busy(c)) {
        continue;
      }
      (c.moved ? moved : quiet) = &c;
      // The plotted floor is the median over all completed runs at this N, quiet and moved, ours
      // and the peers'.
      for (const auto& [name, run] : c.runs) {
        if (run.completed && run.floorUs > 0) {
          floorValues.push_back(run.floorUs);
        }
      }
    }
    out << n;
    // This order, with quiet before moved for each name, has to match the header line above, as
    // the columns are told apart by position alone.
    for (const std::string name : {"ours", "python", "shell"}) {
      out << " " << plotValue(quiet, name) << " " << plotValue(moved, name);
    }
    out << " " << (floorValues.empty() ? "?" : fixed(median(floorValues), 1)) << "\n";
  }
}

}  // namespace sf::benchmark
