#pragma once

// One look at the desktop, taken once and replayed: the probe prints what it saw and lets the
// tick decide from the very same answers.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services.h"

namespace sf::probe {

// The answers to every question a tick asks the desktop.
struct DesktopLook {
  std::vector<platform::RunningApplication> settingsApplications;
  std::optional<platform::ProcessId> frontmostApplication;
  Value windowList;  // as described to a person: what the tick reads, and the windows' classes
  std::vector<platform::Screen> screens;
  std::optional<platform::DisplayStatus> display;  // nothing where the desktop names none
};

// Asks the desktop each question once, Settings' bundle identifier for the applications, then
// how its display was reached.
DesktopLook takeLook(platform::Desktop& desktop);

// A desktop that answers from one look, the same answers however often it is asked. Only the
// look's bundle identifier has running applications.
class RecordedDesktop final : public platform::Desktop {
 public:
  explicit RecordedDesktop(DesktopLook look) : look_(std::move(look)) {}

  std::vector<platform::RunningApplication> runningApplications(
      std::string_view bundleIdentifier) override;
  std::optional<platform::ProcessId> frontmostApplication() override;
  Value windowList() override;
  std::vector<platform::Screen> screens() override;

 private:
  DesktopLook look_;
};

}  // namespace sf::probe
