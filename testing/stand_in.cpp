/*
 * Kills the process and waits for it, then for the window manager, within one shared timeout.
 */
#include "testing/stand_in.h"

#include <signal.h>

#include <algorithm>

namespace sf::test {

bool endStandIn(ChildProcess& process, XClient& client, const std::vector<xcb_window_t>& windows,
                std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  process.signal(SIGKILL);
  process.wait(timeout);
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  // If the process took 3 s of 10 to end, 7 s remain here; an overspent budget becomes zero, not
  // negative.
  return client.waitUntilUnlisted(windows, std::max(left, std::chrono::milliseconds{0}));
}

}  // namespace sf::test
