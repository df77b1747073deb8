// tick-probe: asks the X11 desktop what one following tick asks it (the Settings application,
// the frontmost application, the window list, the screens for the placement) the given number
// of times, and prints the round trips to the X server that one tick needed:
//
//   tick-probe [TICKS]     prints "round-trips-per-tick <n>" and "placed <yes|no>"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "follower/placement.h"
#include "follower/settings_follower.h"
#include "follower/window_search.h"
#include "platform/desktop_factory.h"
#include "platform/x11/round_trip_counter.h"

int main(int argc, char** argv) {
  const long ticks = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 100;
  if (ticks <= 0) {
    std::fputs("usage: tick-probe [TICKS]\n", stderr);
    return 2;
  }
  const auto desktop = sf::platform::makeDesktop();
  // The first query opens the connection; its cost is start-up, not a tick's.
  (void)desktop->screens();
  const auto before = sf::platform::x11::x11RoundTrips();
  bool placed = false;
  for (long i = 0; i < ticks; ++i) {
    // Ticks apart, as the follower's are, if briefer.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const auto settings =
        desktop->runningApplications(sf::SettingsFollower::settingsBundleIdentifier);
    (void)desktop->frontmostApplication();
    if (settings.empty()) {
      continue;
    }
    const auto bounds =
        sf::findSettingsWindow(desktop->windowList(), settings.front().processIdentifier);
    bool sawSettings = false;
    placed = bounds && sf::placePanel(*bounds, *desktop, sawSettings);
  }
  const auto roundTrips = sf::platform::x11::x11RoundTrips() - before;
  std::printf("round-trips-per-tick %.2f\nplaced %s\n",
              static_cast<double>(roundTrips) / static_cast<double>(ticks), placed ? "yes" : "no");
  return 0;
}
