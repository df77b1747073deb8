#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/process_check.h"
#include "platform/services.h"
#include "platform/x11/connection.h"

namespace sf::platform::x11 {

// What the desktop still says about the X server when a look at it did not come back.
//
// The rule. A look that ran out of the reply deadline on a connection that still stands
// (Health::late) is no answer: the server is late, not gone. While it is late, the running
// applications it listed at its last answer stand, each checked anew for having ended, so a
// followed Settings is not taken for quit; every other question (the frontmost application,
// the windows, the screens) answers nothing, so the follower hides the panel. The server
// stays late through attempts to connect again that are still waiting for it, until a look
// comes back or a connection fails. A server that answers nothing at all (none to reach, a
// refused set-up, a connection that closed or broke: Health::broken) is gone: every question
// answers nothing, and a followed Settings goes with it. So a late server costs hidden
// ticks, for as long as the process's other ends allow, and a dead one ends the following as
// when Settings quits.
class ServerStanding {
 public:
  // A look came back. The server is no longer late.
  void answered();
  // A look or a connection attempt failed, for this reason (late or broken).
  void failed(Connection::Health why);

  // Records what a look that came back listed for this bundle identifier.
  void remember(std::string_view bundleIdentifier,
                const std::vector<RunningApplication>& applications);

  // The running applications with this bundle identifier when no look answers: while the
  // server is late, those it listed last, each checked for having ended since; otherwise
  // none.
  std::vector<RunningApplication> runningApplications(std::string_view bundleIdentifier,
                                                      ProcessCheck& processes) const;

 private:
  bool late_ = false;
  std::string bundleIdentifier_;
  std::vector<RunningApplication> applications_;
};

}  // namespace sf::platform::x11
