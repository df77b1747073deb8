// tick-probe: settings-follower itself (the same start-up, follower and run loop) with one
// more timer that reads the X11 backend's counters after every tick. After the tick in which
// the model's first read was done it writes the line "first-read-done" among the follower's;
// when it ends, it writes after them on standard output (standard error is silenced once the
// command line is accepted)
//
//   first-read-done-ms <ms from the start, or "none">
//   round-trips-per-tick <n>
//   cpu-per-tick-us without reads: <µs> over <n> ticks     (and "with reads": the ticks
//                                                          that sent or took a read)
//   reads-per-tick <what> <why> <n>        (one line for each count that moved)
//   reads-in-second <s> <what>/<why>=<n> ...
//
// The per-tick figures are over the ticks after the one in which the model's first read was
// done; the per-second lines give every read from the start, one line for each second in which
// the model read anything: what it read (window, property, root) and why.
//
//   tick-probe --app-bundle PATH --permission screen [--parent-pid PID]

#include <time.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "follower/settings_follower.h"
#include "platform/services.h"
#include "platform/x11/read_counter.h"
#include "platform/x11/round_trip_counter.h"
#include "shell/start_up.h"

namespace {

namespace x11 = sf::platform::x11;
using Clock = std::chrono::steady_clock;

sf::platform::Application* application = nullptr;
std::shared_ptr<sf::SettingsFollower> follower;

constexpr const char* kindNames[] = {"window", "property", "root"};
constexpr const char* reasonNames[] = {"first-read",      "slice",     "reread-after-select",
                                       "property-notify", "structure", "safety-net"};
static_assert(std::size(kindNames) == x11::readKindCount);
static_assert(std::size(reasonNames) == x11::readReasonCount);

// The process's CPU time so far.
double cpuMicroseconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

struct Counts {
  std::uint64_t roundTrips = 0;
  std::array<std::uint64_t, x11::readKindCount * x11::readReasonCount> reads{};

  static Counts now() {
    Counts c;
    c.roundTrips = x11::x11RoundTrips();
    for (std::size_t k = 0; k < x11::readKindCount; ++k) {
      for (std::size_t r = 0; r < x11::readReasonCount; ++r) {
        c.reads[k * x11::readReasonCount + r] =
            x11::x11Reads(static_cast<x11::ReadKind>(k), static_cast<x11::ReadReason>(r));
      }
    }
    return c;
  }

  Counts since(const Counts& before) const {
    Counts d;
    d.roundTrips = roundTrips - before.roundTrips;
    for (std::size_t i = 0; i < reads.size(); ++i) {
      d.reads[i] = reads[i] - before.reads[i];
    }
    return d;
  }

  // Whether the tick asked the server anything, or took an answer sent for by the tick before.
  bool readAnything() const {
    return roundTrips > 0 ||
           std::any_of(reads.begin(), reads.end(), [](std::uint64_t n) { return n > 0; });
  }

  void add(const Counts& more) {
    roundTrips += more.roundTrips;
    for (std::size_t i = 0; i < reads.size(); ++i) {
      reads[i] += more.reads[i];
    }
  }
};

// Reads the counters between its own firings. Scheduled after the follower's timer, on the
// same interval, it fires after each of the follower's ticks: between two readings lies
// exactly one tick.
class Probe {
 public:
  void onTick() {
    const auto now = Clock::now();
    const Counts counts = Counts::now();
    const Counts tick = counts.since(last_);
    last_ = counts;
    const double cpu = cpuMicroseconds();
    const double tickCpu = cpu - lastCpu_;
    lastCpu_ = cpu;
    bySecond_[std::chrono::duration_cast<std::chrono::seconds>(now - started_).count()].add(tick);
    if (!done_) {
      // The tick in which the first read was done is still part of it. Said at once, so that
      // the benchmark can start its stretch after it.
      done_ = x11::x11FirstReadDone();
      if (done_) {
        std::printf("first-read-done\n");
        std::fflush(stdout);
      }
      return;
    }
    afterDone_.add(tick);
    ++ticksAfterDone_;
    auto& cpuOf = tick.readAnything() ? readingTicks_ : quietTicks_;
    cpuOf.first += tickCpu;
    ++cpuOf.second;
  }

  void print() const {
    if (!done_) {
      std::printf("first-read-done-ms none\n");
    } else {
      std::printf("first-read-done-ms %.0f\n",
                  std::chrono::duration<double, std::milli>(*done_ - started_).count());
    }
    if (ticksAfterDone_ > 0) {
      const auto perTick = [this](std::uint64_t n) {
        return static_cast<double>(n) / static_cast<double>(ticksAfterDone_);
      };
      std::printf("round-trips-per-tick %.2f\n", perTick(afterDone_.roundTrips));
      for (const auto& [name, ticks] :
           {std::pair{"without reads", quietTicks_}, std::pair{"with reads", readingTicks_}}) {
        if (ticks.second > 0) {
          std::printf("cpu-per-tick-us %s: %.1f over %ld ticks\n", name,
                      ticks.first / static_cast<double>(ticks.second), ticks.second);
        }
      }
      for (std::size_t i = 0; i < afterDone_.reads.size(); ++i) {
        if (afterDone_.reads[i] > 0) {
          std::printf("reads-per-tick %s %s %.2f\n", kindNames[i / x11::readReasonCount],
                      reasonNames[i % x11::readReasonCount], perTick(afterDone_.reads[i]));
        }
      }
    }
    for (const auto& [second, counts] : bySecond_) {
      std::string line;
      for (std::size_t i = 0; i < counts.reads.size(); ++i) {
        if (counts.reads[i] > 0) {
          line += std::string(" ") + kindNames[i / x11::readReasonCount] + "/" +
                  reasonNames[i % x11::readReasonCount] + "=" + std::to_string(counts.reads[i]);
        }
      }
      if (!line.empty()) {
        std::printf("reads-in-second %lld round-trips=%llu%s\n", static_cast<long long>(second),
                    static_cast<unsigned long long>(counts.roundTrips), line.c_str());
      }
    }
  }

 private:
  Clock::time_point started_ = Clock::now();
  Counts last_;
  double lastCpu_ = cpuMicroseconds();
  // CPU time (µs, the probe's own timer included) and ticks after the first read, by whether
  // the tick read anything.
  std::pair<double, long> quietTicks_{0, 0};
  std::pair<double, long> readingTicks_{0, 0};
  std::optional<Clock::time_point> done_;
  Counts afterDone_;
  long ticksAfterDone_ = 0;
  std::map<long long, Counts> bySecond_;
};

}  // namespace

int main(int argc, char** argv) {
  Probe probe;
  application = &sf::platform::sharedApplication();
  sf::startUp(*application, sf::Arguments(argv, argv + argc), follower);
  application->scheduleRepeatingTimer(sf::SettingsFollower::tickInterval,
                                      [&probe] { probe.onTick(); });
  application->run();
  probe.print();
  std::fflush(stdout);
  return 0;
}
