#include "follower/settings_follower.h"

#include "follower/placement.h"
#include "follower/window_search.h"

namespace sf {

SettingsFollower::SettingsFollower(platform::Application& application,
                                   platform::ProcessId parentPID)
    : application_(application), parentPID_(parentPID), start_(application.system().now()) {}

void SettingsFollower::startFollowing() {
  timer_ = application_.scheduleRepeatingTimer(tickInterval, [weak = weak_from_this()] {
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
  platform::System& system = application_.system();
  platform::Desktop& desktop = application_.desktop();

  if (!system.canSignal(parentPID_)) {
    application_.terminate();
    return;
  }
  // Written so that an elapsed time that is not a number ends the process too.
  if (!(system.now() - start_ < maxLifetime)) {
    application_.terminate();
    return;
  }

  const auto settings = desktop.runningApplications(settingsBundleIdentifier);
  if (settings.empty() || settings.front().isTerminated) {
    if (!publish(Event::hidden())) {
      return;
    }
    if (sawSettings_ || system.now() - start_ > settingsGracePeriod) {
      application_.terminate();
    }
    return;
  }
  const platform::ProcessId settingsPID = settings.front().processIdentifier;

  const auto frontmost = desktop.frontmostApplication();
  if (!frontmost || (*frontmost != parentPID_ && *frontmost != settingsPID)) {
    publish(Event::hidden());
    return;
  }
  publish(followWindow(settingsPID));
}

Event SettingsFollower::followWindow(platform::ProcessId settingsPID) {
  platform::Desktop& desktop = application_.desktop();
  const auto bounds = findSettingsWindow(desktop.windowList(), settingsPID);
  if (!bounds) {
    return Event::hidden();
  }
  const auto position = placePanel(*bounds, desktop, sawSettings_);
  if (!position) {
    return Event::hidden();
  }
  return Event::placement(position->x, position->y);
}

bool SettingsFollower::publish(const Event& event) {
  std::string text = eventText(event);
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
