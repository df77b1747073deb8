#include "follower/settings_follower.h"

namespace sf {

SettingsFollower::SettingsFollower(platform::Application& application,
                                   platform::ProcessId parentPID)
    : application_(application), state_{parentPID, application.system().now(), false} {}

void SettingsFollower::startFollowing() {
  application_.scheduleRepeatingTimer(tickInterval, [weak = weak_from_this()] {
    if (const auto self = weak.lock()) {
      self->update();
    }
  });
  if (!emit(application_.system(), "ready")) {
    application_.terminate();
    return;
  }
  update();
}

void SettingsFollower::update() {
  const TickDecision decision = decideTick(application_.system(), application_.desktop(), state_);
  if (decision.event && !publish(*decision.event)) {
    return;
  }
  if (decision.terminate) {
    application_.terminate();
  }
}

bool SettingsFollower::publish(const Event& event) {
  std::string text = eventText(event);
  // The last text starts empty and an event's text never is, so the first event is written.
  if (text == lastEvent_) {
    return true;
  }
  lastEvent_ = std::move(text);
  if (!emit(application_.system(), lastEvent_)) {
    // The parent no longer reads: nobody is left to guide.
    application_.terminate();
    return false;
  }
  return true;
}

}  // namespace sf
