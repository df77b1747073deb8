#pragma once

#include <memory>
#include <string>

#include "follower/event.h"
#include "follower/tick_decision.h"
#include "platform/services.h"

namespace sf {

// Follows the Settings window and tells the parent, on standard output, where the guidance
// panel should stand or that it should be hidden. Ends the application when the parent is
// gone, the lifetime is over, or Settings is gone. Main thread only.
class SettingsFollower : public std::enable_shared_from_this<SettingsFollower> {
 public:
  static constexpr double tickInterval = 0.3;

  SettingsFollower(platform::Application& application, platform::ProcessId parentPID);

  // Schedules the tick timer, writes "ready" and runs the first tick at once. Called once;
  // the follower must be owned by a shared_ptr, which the timer watches weakly.
  void startFollowing();

 private:
  // One tick: liveness, lifetime, Settings' presence, the frontmost gate, then the window
  // (decideTick), and what they decided done.
  void update();
  // Writes the event unless it repeats the last one. False when the write failed and the
  // application was terminated.
  bool publish(const Event& event);

  platform::Application& application_;
  TickState state_;
  std::string lastEvent_;
};

}  // namespace sf
