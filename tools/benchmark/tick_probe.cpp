// tick-probe: settings-follower itself (the same start-up, follower and run loop) with one
// more timer that reads the X11 backend's count of waits for the server after every tick.
// When it ends, it writes after the follower's lines on standard output (standard error is
// silenced once the command line is accepted)
//
//   round-trips-per-tick <n>
//
// over every tick but the first, which connects.
//
//   tick-probe --app-bundle PATH --permission screen [--parent-pid PID]

#include <cstdint>
#include <cstdio>
#include <memory>

#include "follower/settings_follower.h"
#include "platform/services.h"
#include "platform/x11/round_trip_counter.h"
#include "shell/start_up.h"

namespace {

sf::platform::Application* application = nullptr;
std::shared_ptr<sf::SettingsFollower> follower;

// Counts round trips between its own firings. Scheduled after the follower's timer, on the
// same interval, it fires after each of the follower's ticks: between two readings lies
// exactly one tick.
class RoundTripProbe {
 public:
  void onTick() {
    last_ = sf::platform::x11::x11RoundTrips();
    if (readings_++ == 0) {
      first_ = last_;
    }
  }

  void print() const {
    if (readings_ > 1) {
      std::printf("round-trips-per-tick %.2f\n",
                  static_cast<double>(last_ - first_) / static_cast<double>(readings_ - 1));
    }
  }

 private:
  long readings_ = 0;
  std::uint64_t first_ = 0;
  std::uint64_t last_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  application = &sf::platform::sharedApplication();
  sf::startUp(*application, sf::Arguments(argv, argv + argc), follower);
  RoundTripProbe probe;
  const auto timer = application->scheduleRepeatingTimer(sf::SettingsFollower::tickInterval,
                                                         [&probe] { probe.onTick(); });
  application->run();
  probe.print();
  std::fflush(stdout);
  return 0;
}
