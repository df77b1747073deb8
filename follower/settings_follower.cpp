#include "follower/settings_follower.h"

#include "follower/placement.h"
#include "follower/window_search.h"

namespace sf {

SettingsFollower::SettingsFollower(platform::Application& app, platform::ProcessId parent)
    : application(app), parentPID(parent), start(app.system().now()) {}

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
  platform::System& system = application.system();
  platform::Desktop& desktop = application.desktop();

  if (!system.canSignal(parentPID)) {
    application.terminate();
    return;
  }
  // Written so that an elapsed time that is not a number ends the process too.
  if (!(system.now() - start < maxLifetime)) {
    application.terminate();
    return;
  }

  const auto settings = desktop.runningApplications(settingsBundleIdentifier);
  if (settings.empty() || settings.front().isTerminated) {
    if (!publish(Event::hidden())) {
      return;
    }
    if (sawSettings || system.now() - start > settingsGracePeriod) {
      application.terminate();
    }
    return;
  }
  const platform::ProcessId settingsPID = settings.front().processIdentifier;

  const auto frontmost = desktop.frontmostApplication();
  if (!frontmost || (*frontmost != parentPID && *frontmost != settingsPID)) {
    publish(Event::hidden());
    return;
  }
  publish(followWindow(settingsPID));
}

Event SettingsFollower::followWindow(platform::ProcessId settingsPID) {
  platform::Desktop& desktop = application.desktop();
  const auto bounds = findSettingsWindow(desktop.windowList(), settingsPID);
  if (!bounds) {
    return Event::hidden();
  }
  const auto position = placePanel(*bounds, desktop, sawSettings);
  if (!position) {
    return Event::hidden();
  }
  return Event::placement(position->x, position->y);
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
