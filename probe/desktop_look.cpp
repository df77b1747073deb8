#include "probe/desktop_look.h"

#include "follower/tick_decision.h"

namespace sf::probe {

DesktopLook takeLook(platform::Desktop& desktop) {
  DesktopLook look;
  // The whole list first: a desktop that reads only what a decision needs reads every window
  // for it, and keeps what it learnt of each (its class and owner) for the look that the
  // questions after it take, as the follower's tick takes one.
  look.windowList = desktop.describedWindowList();
  look.settingsApplications = desktop.runningApplications(settingsBundleIdentifier);
  look.frontmostApplication = desktop.frontmostApplication();
  look.screens = desktop.screens();
  look.display = desktop.displayStatus();
  return look;
}

std::vector<platform::RunningApplication> RecordedDesktop::runningApplications(
    std::string_view bundleIdentifier) {
  if (bundleIdentifier != settingsBundleIdentifier) {
    return {};
  }
  return look_.settingsApplications;
}

std::optional<platform::ProcessId> RecordedDesktop::frontmostApplication() {
  return look_.frontmostApplication;
}

Value RecordedDesktop::windowList() {
  return look_.windowList;
}

std::vector<platform::Screen> RecordedDesktop::screens() {
  return look_.screens;
}

}  // namespace sf::probe
