#include "follower/settings_follower.h"

namespace sf {

SettingsFollower::SettingsFollower(platform::Application& app, platform::ProcessId parent)
    : application(app), state{parent, app.system().now(), false} {}

void SettingsFollower::startFollowing() {
  timer = application.scheduleRepeatingTimer(tickInterval, [weak = weak_from_this()] {
    if (const auto self = weak.lock()) {
      self->update();
    }
  });
  if (!emit(application.system(), "ready")) {
    application.terminate();
    return;
  }
  update();
}

void SettingsFollower::update() {
  const TickDecision decision = decideTick(application.system(), application.desktop(), state);
  if (decision.event && !publish(*decision.event)) {
    return;
  }
  if (decision.terminate) {
    application.terminate();
  }
}

bool SettingsFollower::publish(const Event& event) {
  std::string text = eventText(event);
  if (text == lastEvent) {
    return true;
  }
  lastEvent = std::move(text);
  if (!emit(application.system(), lastEvent)) {
    // The parent no longer reads: nobody is left to guide.
    application.terminate();
    return false;
  }
  return true;
}

}  // namespace sf
