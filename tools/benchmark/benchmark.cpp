// follower-benchmark: what following the Settings window costs, measured on a private X
// server with openbox, the stand-in Settings window frontmost and N other windows open,
// for settings-follower and for a shell loop over standard X tools doing the same job.
//
//   follower-benchmark --follower PATH --tools DIR [--seconds S] [--windows 0,10,100,1000]
//                      [--out FILE]
//
// PATH is settings-follower; DIR holds settings-window, tick-probe, libsf_reply_counter.so
// and peer-follower.sh. The table goes to standard output and, with --out, to FILE.

#include <signal.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testing/child_process.h"
#include "testing/x_session.h"

namespace {

using sf::test::ChildProcess;
using sf::test::XSession;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

struct Figures {
  double seconds = 0;  // length of the measured run
  double ticks = 0;    // ticks (rounds of the peer's loop) in it
  double cpuMs = 0;    // user + system time of the whole run
  double roundTripsPerTick = 0;
  double peakRssKiB = 0;
  double readyMs = 0;
  double firstEventMs = 0;
  std::string lastLine;

  double cpuPerTickUs() const { return ticks > 0 ? cpuMs * 1000 / ticks : 0; }
  // A whole 300 s run: 1000 ticks at the measured cost, start-up included in that cost.
  double cpuFor300sMs() const { return cpuPerTickUs() * 1000 /* ticks */ / 1000 /* µs a ms */; }
};

struct Options {
  std::filesystem::path follower;
  std::filesystem::path tools;
  double seconds = 30;
  std::vector<int> windowCounts{0, 10, 100, 1000};
  std::string out;
};

double milliseconds(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

double cpuMs(const rusage& usage) {
  const auto ms = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) * 1000 + static_cast<double>(t.tv_usec) / 1000;
  };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The peak resident memory of the running process itself (not of the processes it started).
// Read from /proc because the resource usage of a process started with posix_spawn also
// counts the memory of the parent it was spawned from.
double peakResidentKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) {
      return std::stod(line.substr(6));
    }
  }
  return 0;
}

// Sums the "<pid> <waits> <connections>" lines the preloaded counter wrote.
std::pair<double, double> replyCounts(const std::filesystem::path& file) {
  std::ifstream in(file);
  double waits = 0;
  double connections = 0;
  long pid = 0;
  double w = 0;
  double c = 0;
  while (in >> pid >> w >> c) {
    waits += w;
    connections += c;
  }
  return {waits, connections};
}

// A desktop like a user's: a top panel reserving 25 pixels, N other windows and the
// Settings window, active.
class BenchmarkDesktop {
 public:
  BenchmarkDesktop(const Options& options, int otherWindows) : session_(XSession::Options{}) {
    const auto tool = (options.tools / "settings-window").string();
    start({tool, "--class", "benchmark.Panel", "--type", "dock", "--strut-top", "25", "--geometry",
           "960x25+0+0"});
    if (otherWindows > 0) {
      start({tool, "--class", "benchmark.Other", "--count", std::to_string(otherWindows),
             "--geometry", "400x300+40+60"});
    }
    const std::string settings =
        start({tool, "--geometry", "500x400+200+100"}).substr(std::string("window ").size());
    session_.run({"xdotool", "windowactivate", "--sync", settings}, 30s);
  }

  XSession& session() { return session_; }

 private:
  // Starts a window tool and waits until its windows are mapped; gives its first line.
  std::string start(std::vector<std::string> arguments) {
    auto& tool = tools_.emplace_back(
        std::make_unique<ChildProcess>(session_.onDisplay(std::move(arguments))));
    std::string first;
    for (;;) {
      // Openbox takes a while to manage a thousand windows.
      const auto line = tool->readLine(600s);
      if (!line) {
        throw std::runtime_error("a window tool did not come up");
      }
      if (first.empty()) {
        first = *line;
      }
      if (*line == "mapped") {
        return first;
      }
    }
  }

  XSession session_;
  std::vector<std::unique_ptr<ChildProcess>> tools_;
};

// Runs a follower (ours or the peer) on the desktop for the given time and measures it.
// With `countReplies` the run goes with the preloaded reply counter, which adds its own
// memory and time: such runs give only the round trips, the others everything else.
Figures measure(BenchmarkDesktop& desktop, std::vector<std::string> arguments, double seconds,
                bool peer, const std::filesystem::path& countReplies = {}) {
  const sf::test::TemporaryDirectory scratch;
  const auto counts = std::filesystem::path(scratch.path()) / "replies";
  auto processOptions = desktop.session().onDisplay(std::move(arguments));
  if (!countReplies.empty()) {
    processOptions.environment.emplace_back("LD_PRELOAD", countReplies.string());
    processOptions.environment.emplace_back("SF_REPLY_COUNT_FILE", counts.string());
  }

  Figures figures;
  const auto started = Clock::now();
  ChildProcess process(processOptions);
  if (process.readLine(10s) != "ready") {
    throw std::runtime_error("no ready line");
  }
  figures.readyMs = milliseconds(Clock::now() - started);
  // The peer's first round over a thousand windows takes many seconds.
  const auto first = process.readLine(300s);
  if (!first) {
    throw std::runtime_error("no event line");
  }
  figures.firstEventMs = milliseconds(Clock::now() - started);
  figures.lastLine = *first;

  std::this_thread::sleep_until(started + std::chrono::duration<double>(seconds));
  figures.peakRssKiB = peakResidentKiB(process.pid());
  if (peer) {
    process.signal(SIGTERM);
  } else {
    process.write("close\n");
  }
  if (!process.wait(30s)) {
    throw std::runtime_error("the follower did not end");
  }
  figures.seconds = std::chrono::duration<double>(Clock::now() - started).count();
  while (const auto line = process.readLine(0ms)) {
    figures.lastLine = *line;
  }
  // Ours ticks at once and then every 0.3 s; the peer marks each round on standard error.
  figures.ticks = peer ? static_cast<double>(process.standardError().size())
                       : 1 + static_cast<double>(static_cast<long>(figures.seconds / 0.3));
  figures.cpuMs = cpuMs(process.usage());
  if (!countReplies.empty()) {
    const auto [waits, connections] = replyCounts(counts);
    // Each reply an Xlib tool waits for is a round trip of its own, and so is each
    // connection it sets up.
    figures.roundTripsPerTick = (waits + connections) / figures.ticks;
  }
  return figures;
}

// What waking up from a 0.3 s sleep costs on this machine, with nothing else done: the
// least any process ticking at that rate can spend a tick.
double wakeUpFloorUs() {
  double spent = 0;
  std::thread([&spent] {
    const auto threadCpuUs = [] {
      timespec t{};
      clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
      return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
    };
    std::this_thread::sleep_for(300ms);
    const double before = threadCpuUs();
    for (int i = 0; i < 20; ++i) {
      std::this_thread::sleep_for(300ms);
    }
    spent = (threadCpuUs() - before) / 20;
  }).join();
  return spent;
}

double probeRoundTrips(BenchmarkDesktop& desktop, const Options& options) {
  ChildProcess probe(desktop.session().onDisplay({(options.tools / "tick-probe").string(), "50"}));
  const auto line = probe.readLine(120s);
  probe.wait(30s);
  double value = -1;
  if (line && std::sscanf(line->c_str(), "round-trips-per-tick %lf", &value) == 1) {
    return value;
  }
  throw std::runtime_error("tick-probe gave no figure");
}

std::string machine() {
  utsname name{};
  uname(&name);
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line;
  std::string model = "unknown CPU";
  while (std::getline(cpuinfo, line)) {
    if (line.rfind("model name", 0) == 0) {
      model = line.substr(line.find(':') + 2);
      break;
    }
  }
  std::ostringstream out;
  out << model << ", " << std::thread::hardware_concurrency() << " hardware threads, "
      << name.sysname << " " << name.release << " " << name.machine;
  return out.str();
}

std::string fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string verdict(bool met) {
  return met ? "met" : "**missed**";
}

Options parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const std::string value = argv[i + 1];
    if (name == "--follower") {
      options.follower = value;
    } else if (name == "--tools") {
      options.tools = value;
    } else if (name == "--seconds") {
      options.seconds = std::stod(value);
    } else if (name == "--out") {
      options.out = value;
    } else if (name == "--windows") {
      options.windowCounts.clear();
      std::stringstream list(value);
      for (std::string item; std::getline(list, item, ',');) {
        options.windowCounts.push_back(std::stoi(item));
      }
    } else {
      throw std::runtime_error("unknown option " + name);
    }
  }
  if (options.tools.empty() || options.follower.empty()) {
    throw std::runtime_error("--follower PATH and --tools DIR are required");
  }
  return options;
}

}  // namespace

int main(int argc, char** argv) try {
  const Options options = parse(argc, argv);
  const sf::test::TemporaryDirectory bundles;
  const std::string bundle = bundles.path() + "/Benchmark.app";
  std::filesystem::create_directory(bundle);
  const std::string self = std::to_string(getpid());

  struct Row {
    int windows;
    Figures ours;
    Figures peer;
    double probeRoundTrips;
  };
  std::vector<Row> rows;
  for (const int n : options.windowCounts) {
    std::cerr << "benchmark: " << n << " other windows\n";
    BenchmarkDesktop desktop(options, n);
    Row row{n, {}, {}, 0};
    const std::vector<std::string> peer{"bash", (options.tools / "peer-follower.sh").string(),
                                        self};
    row.ours = measure(desktop,
                       {options.follower.string(), "--app-bundle", bundle, "--permission", "screen",
                        "--parent-pid", self},
                       options.seconds, false);
    row.peer = measure(desktop, peer, options.seconds, true);
    // As long as the measured run: over a thousand windows one round of the peer takes
    // many seconds.
    const auto counted =
        measure(desktop, peer, options.seconds, true, options.tools / "libsf_reply_counter.so");
    row.peer.roundTripsPerTick = counted.roundTripsPerTick;
    row.probeRoundTrips = probeRoundTrips(desktop, options);
    if (row.ours.lastLine != row.peer.lastLine) {
      std::cerr << "benchmark: the two disagree: " << row.ours.lastLine << " against "
                << row.peer.lastLine << "\n";
    }
    rows.push_back(row);
  }

  std::ostringstream table;
  table << "# Benchmark\n\nMachine: " << machine() << ". Runs of " << fixed(options.seconds, 0)
        << " s each on Xvfb 960×600 with openbox, the stand-in Settings window frontmost.\n"
        << "\"Ours\" is settings-follower; \"peer\" is tools/benchmark/peer-follower.sh, a shell "
           "loop over xdotool, xwininfo and xprop every 0.3 s. Ratio = ours / peer.\n\n"
        << "| other windows | CPU per tick, ours (µs) | peer (µs) | ratio | round trips per tick, "
           "ours | peer | ratio | peer rounds run | peak RSS ours (KiB) | peer (KiB) | ratio | "
           "ready (ms) ours | peer | first event (ms) ours | peer | same last line |\n"
        << "|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|:---|\n";
  for (const auto& r : rows) {
    table << "| " << r.windows << " | " << fixed(r.ours.cpuPerTickUs(), 1) << " | "
          << fixed(r.peer.cpuPerTickUs(), 0) << " | "
          << fixed(r.ours.cpuPerTickUs() / r.peer.cpuPerTickUs(), 5) << " | "
          << fixed(r.probeRoundTrips, 2) << " | " << fixed(r.peer.roundTripsPerTick, 1) << " | "
          << fixed(r.probeRoundTrips / r.peer.roundTripsPerTick, 5) << " | "
          << fixed(r.peer.ticks, 0) << " | " << fixed(r.ours.peakRssKiB, 0) << " | "
          << fixed(r.peer.peakRssKiB, 0) << " | " << fixed(r.ours.peakRssKiB / r.peer.peakRssKiB, 3)
          << " | " << fixed(r.ours.readyMs, 2) << " | " << fixed(r.peer.readyMs, 2) << " | "
          << fixed(r.ours.firstEventMs, 2) << " | " << fixed(r.peer.firstEventMs, 1) << " | "
          << (r.ours.lastLine == r.peer.lastLine ? "yes" : "no") << " |\n";
  }

  // Targets.
  const Row* at100 = nullptr;
  double fewest = 1e300;
  double most = 0;
  double worstReady = 0;
  for (const auto& r : rows) {
    at100 = r.windows == 100 ? &r : at100;
    fewest = std::min(fewest, r.probeRoundTrips);
    most = std::max(most, r.probeRoundTrips);
    worstReady = std::max(worstReady, r.ours.readyMs);
  }
  const double floorUs = wakeUpFloorUs();
  table << "\nWaking up from a 0.3 s sleep, with nothing else done, costs " << fixed(floorUs, 1)
        << " µs of CPU on this machine: no tick at this rate can cost less, and a 300 s run "
        << "no less than " << fixed(floorUs, 0) << " ms.\n";
  table << "\n| target | figure | |\n|---|---:|---|\n"
        << "| round trips per tick the same for every N | " << fixed(fewest, 2) << " to "
        << fixed(most, 2) << " | " << verdict(most - fewest < 0.5) << " |\n";
  if (at100 != nullptr) {
    const double ratio = at100->ours.cpuPerTickUs() / at100->peer.cpuPerTickUs();
    table << "| CPU per tick at N = 100 at most 1/100 of the peer's | 1/" << fixed(1 / ratio, 0)
          << " | " << verdict(ratio <= 0.01) << " |\n";
  }
  for (const auto& r : rows) {
    table << "| CPU over a 300 s run (1000 ticks) at most 50 ms, N = " << r.windows << " | "
          << fixed(r.ours.cpuFor300sMs(), 1) << " ms | " << verdict(r.ours.cpuFor300sMs() <= 50)
          << " |\n";
  }
  for (const auto& r : rows) {
    table << "| peak resident memory at most 4 MiB, N = " << r.windows << " | "
          << fixed(r.ours.peakRssKiB, 0) << " KiB | " << verdict(r.ours.peakRssKiB <= 4096)
          << " |\n";
  }
  table << "| \"ready\" within 5 ms of start | " << fixed(worstReady, 2) << " ms | "
        << verdict(worstReady <= 5) << " |\n";

  std::cout << table.str();
  if (!options.out.empty()) {
    std::ofstream(options.out) << table.str();
  }
  return 0;
} catch (const std::exception& e) {
  std::cerr << "follower-benchmark: " << e.what() << "\n";
  return 1;
}
