#pragma once

#include "platform/services.h"

namespace sf::platform {

// The desktop as AppKit and the window server report it. Main thread only.
class MacDesktop final : public Desktop {
 public:
  std::vector<RunningApplication> runningApplications(std::string_view bundleIdentifier) override;
  std::optional<ProcessId> frontmostApplication() override;
  Value windowList() override;
  std::vector<Screen> screens() override;
};

}  // namespace sf::platform
