// follower-benchmark: what following the Settings window costs, measured on a private X
// server with openbox, the stand-in Settings window frontmost and N other windows open, for
// one or more builds of settings-follower, each measured the same way in the same run, and for
// two peers doing the same job, against the machine's own floor.
//
//   follower-benchmark --follower [NAME=]PATH ... --tools DIR [--seconds S]
//                      [--windows 0,1000,5000,20000] [--peer-windows MAX]
//                      [--shell-windows MAX] [--peer-cap S] [--cpu N] --out FILE
//                      [--busy-windows N] [--busy-rates 0,2000,30000,60000|none]
//                      [--plot-data FILE] [--uncounted-follower NAME=PATH ...]
//                      [--note TEXT]
//
// Each --follower is a settings-follower binary, named NAME in the report ("ours" when there
// is only one and no name); every case runs each of them in the order given. An uncounted
// follower is run on the server's own display instead of the counting one, as a check of what
// the display in front costs: a build given both ways shows it. TEXT says what the followers
// are, in the report. DIR holds
// settings-window and the two peers. The report (markdown) goes to FILE, rewritten after every
// case, and at the end to standard output.

#include <sched.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "benchmark_desktop.h"
#include "busy_desktop.h"
#include "property_flood.h"
#include "report.h"
#include "results.h"
#include "testing/child_process.h"

namespace {

using namespace sf::benchmark;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

struct Named {
  std::string name;
  std::filesystem::path path;
  bool counted = true;
};

struct Options {
  std::vector<Named> followers;
  std::filesystem::path tools;
  std::vector<int> windowCounts{0, 1000, 5000, 20000};
  int peerWindows = 1000;  // the Python peer runs up to this many other windows
  int shellWindows = 0;    // the shell peer up to this many (15 s a round at 1000)
  // The busy desktop: this many other windows, whose properties another client changes at
  // each of these rates (a second) while the Settings window moves every tick.
  int busyWindows = 1000;
  std::vector<int> busyRates{0, 2000, 30000, 60000};
  RunLimits limits;
  std::string out;
  std::string plotData;
  std::string note;
};

std::vector<int> numberList(const std::string& text) {
  std::vector<int> numbers;
  std::stringstream list(text);
  for (std::string item; std::getline(list, item, ',');) {
    numbers.push_back(std::stoi(item));
  }
  return numbers;
}

// The CPU the followers and the floors are pinned to, if any.
std::optional<int> pinnedCpu(const Options& options) {
  return options.limits.cpu >= 0 ? std::optional<int>(options.limits.cpu) : std::nullopt;
}

Options parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const std::string value = argv[i + 1];
    if (name == "--follower" || name == "--uncounted-follower") {
      const auto equals = value.find('=');
      options.followers.push_back(
          equals == std::string::npos
              ? Named{"ours", value, name == "--follower"}
              : Named{value.substr(0, equals), value.substr(equals + 1), name == "--follower"});
    } else if (name == "--tools") {
      options.tools = value;
    } else if (name == "--seconds") {
      options.limits.seconds = std::stod(value);
    } else if (name == "--windows") {
      options.windowCounts = numberList(value);
    } else if (name == "--busy-windows") {
      options.busyWindows = std::stoi(value);
    } else if (name == "--busy-rates") {
      options.busyRates = value == "none" ? std::vector<int>{} : numberList(value);
    } else if (name == "--peer-windows") {
      options.peerWindows = std::stoi(value);
    } else if (name == "--shell-windows") {
      options.shellWindows = std::stoi(value);
    } else if (name == "--peer-cap") {
      options.limits.peerCapSeconds = std::stod(value);
    } else if (name == "--cpu") {
      options.limits.cpu = std::stoi(value);
    } else if (name == "--out") {
      options.out = value;
    } else if (name == "--note") {
      options.note = value;
    } else if (name == "--plot-data") {
      options.plotData = value;
    } else {
      throw std::runtime_error("unknown option " + name);
    }
  }
  if (options.tools.empty() || options.followers.empty() || options.out.empty()) {
    throw std::runtime_error("--follower PATH, --tools DIR and --out FILE are required");
  }
  for (std::size_t i = 0; i < options.followers.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (options.followers[i].name == options.followers[j].name) {
        throw std::runtime_error("two followers named " + options.followers[i].name);
      }
    }
    if (options.followers[i].name == "python" || options.followers[i].name == "shell") {
      throw std::runtime_error("a follower may not be named " + options.followers[i].name);
    }
  }
  return options;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string firstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// lscpu's model name and CPU count, the hypervisor when there is one, and the kernel.
std::string machine() {
  sf::test::ChildProcess lscpu({{"lscpu"}});
  std::string model = "unknown CPU";
  std::string cpus = "?";
  std::string hypervisor;
  for (const auto& line : lscpu.readLinesUntilEnd(10s)) {
    const auto colon = line.find(':');
    if (colon == std::string::npos) {
      continue;
    }
    const auto key = line.substr(0, colon);
    const auto value = line.substr(line.find_first_not_of(' ', colon + 1));
    if (key == "Model name") {
      model = value;
    } else if (key == "CPU(s)") {
      cpus = value;
    } else if (key == "Hypervisor vendor") {
      hypervisor = ", a " + value + " virtual machine";
    }
  }
  return model + ", " + cpus + " CPUs" + hypervisor + ", Linux " +
         firstLine("/proc/sys/kernel/osrelease");
}

struct Followers {
  std::vector<Follower> ours;
  Follower python;
  Follower shell;
};

Followers followers(const Options& options, const std::string& bundle) {
  const std::string parent = std::to_string(getpid());
  const std::vector<std::string> commandLine{"--app-bundle", bundle,         "--permission",
                                             "screen",       "--parent-pid", parent};
  Followers f;
  for (const auto& named : options.followers) {
    Follower& ours = f.ours.emplace_back(
        Follower{named.name, {named.path.string()}, false, false, named.counted});
    ours.command.insert(ours.command.end(), commandLine.begin(), commandLine.end());
  }
  f.python = {"python",
              {"/usr/bin/python3", (options.tools / "peer_follower.py").string(), parent},
              true,
              false};
  f.shell = {"shell", {"bash", (options.tools / "peer-follower.sh").string(), parent}, true, true};
  return f;
}

// The CPUs this process may run on, as taskset names them ("0-3,7").
std::string affinity() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) {
    return "?";
  }
  std::string list;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (!CPU_ISSET(cpu, &set)) {
      continue;
    }
    int last = cpu;
    while (last + 1 < CPU_SETSIZE && CPU_ISSET(last + 1, &set)) {
      ++last;
    }
    // Appended piece by piece: g++ 12 at -O3 warns of overlapping copies in a chain of `+`.
    if (!list.empty()) {
      list += ',';
    }
    list += std::to_string(cpu);
    if (last > cpu) {
      list += '-';
      list += std::to_string(last);
    }
    cpu = last;
  }
  return list;
}

void report(const std::string& follower, const Case& c) {
  if (const auto* run = c.run(follower)) {
    std::cerr << "  " << follower << ": " << run->cpuPerTickUs << " µs per tick over " << run->ticks
              << " ticks, F " << run->floorUs << " µs, R " << run->roundTripFloorUs << " µs, "
              << run->requestsPerTick << " requests and " << run->roundTripsPerTick
              << " round trips per tick (most " << run->mostRoundTripsInATick << "), private "
              << run->peakPrivateKiB << " KiB, first line " << run->firstLineMs
              << " ms, stretch from " << run->settledMs << " ms"
              << (run->settled ? "" : " (not settled)") << "\n";
  } else {
    std::cerr << "  " << follower << ": no round within the cap\n";
  }
}

Case measureCase(BenchmarkDesktop& desktop, const WakeFloor& floor, RoundTripFloor& roundTripFloor,
                 const Followers& f, const Options& options, int windows, bool moved) {
  Case c{windows, moved, {}};
  std::cerr << "benchmark: " << windows << " other windows, " << (moved ? "moved" : "quiet")
            << "\n";
  for (const auto& ours : f.ours) {
    c.runs[ours.name] = runFollower(desktop, floor, roundTripFloor, ours, moved, options.limits);
    report(ours.name, c);
  }
  for (const auto& [peer, most] :
       {std::pair{&f.python, options.peerWindows}, std::pair{&f.shell, options.shellWindows}}) {
    if (windows <= most) {
      c.runs[peer->name] =
          runFollower(desktop, floor, roundTripFloor, *peer, moved, options.limits);
      report(peer->name, c);
    }
  }
  return c;
}

// Ours on the busy desktop, moved every tick while another client changes properties of the
// other windows at `perSecond`.
Case measureBusyCase(BusyDesktop& desktop, const WakeFloor& floor, RoundTripFloor& roundTripFloor,
                     const Followers& f, const Options& options, int perSecond) {
  Case c{options.busyWindows, true, {}};
  std::cerr << "benchmark: busy desktop, " << perSecond << " property changes a second\n";
  const PropertyFlood flood(desktop.session().display(), desktop.others(), perSecond);
  for (const auto& ours : f.ours) {
    c.runs[ours.name] = runFollower(desktop, floor, roundTripFloor, ours, true, options.limits);
    report(ours.name, c);
  }
  c.floodPerSecond = perSecond;
  c.floodAchieved = flood.achievedPerSecond();
  return c;
}

void writeOutputs(const Options& options, const Results& results) {
  std::ofstream(options.out) << [&results] {
    std::ostringstream text;
    writeReport(text, results);
    return text.str();
  }();
  if (!options.plotData.empty()) {
    std::ofstream data(options.plotData);
    writePlotData(data, results);
  }
}

}  // namespace

int main(int argc, char** argv) try {
  const Options options = parse(argc, argv);
  const auto started = Clock::now();
  const sf::test::TemporaryDirectory bundles;
  const std::string bundle = bundles.path() + "/Benchmark.app";
  std::filesystem::create_directory(bundle);
  const Followers f = followers(options, bundle);

  Results results;
  results.conditions = {machine(),
                        options.limits.cpu,
                        options.limits.seconds,
                        options.limits.minimumRounds,
                        options.limits.peerCapSeconds,
                        firstLine("/proc/loadavg"),
                        "",
                        0,
                        affinity(),
                        options.note};
  for (const auto& ours : f.ours) {
    results.ours.push_back(ours.name);
  }
  const WakeFloor floor(pinnedCpu(options));
  for (const int n : options.windowCounts) {
    std::cerr << "benchmark: opening " << n << " other windows\n";
    BenchmarkDesktop desktop(options.tools / "settings-window", n);
    RoundTripFloor roundTripFloor(options.tools / "round-trip-floor", desktop.session().display(),
                                  pinnedCpu(options));
    for (const bool moved : {false, true}) {
      results.cases.push_back(measureCase(desktop, floor, roundTripFloor, f, options, n, moved));
      // After every case, so that a run cut short leaves what it measured.
      results.conditions.loadAfter = firstLine("/proc/loadavg");
      results.conditions.minutes =
          std::chrono::duration<double>(Clock::now() - started).count() / 60;
      writeOutputs(options, results);
    }
  }
  if (!options.busyRates.empty()) {
    std::cerr << "benchmark: opening " << options.busyWindows << " other windows, busy\n";
    BusyDesktop desktop(options.busyWindows);
    RoundTripFloor roundTripFloor(options.tools / "round-trip-floor", desktop.session().display(),
                                  pinnedCpu(options));
    for (const int rate : options.busyRates) {
      results.cases.push_back(measureBusyCase(desktop, floor, roundTripFloor, f, options, rate));
      results.conditions.loadAfter = firstLine("/proc/loadavg");
      results.conditions.minutes =
          std::chrono::duration<double>(Clock::now() - started).count() / 60;
      writeOutputs(options, results);
    }
  }
  std::cout << readFile(options.out);
  return 0;
} catch (const std::exception& e) {
  std::cerr << "follower-benchmark: " << e.what() << "\n";
  return 1;
}
