#include "platform/desktop_factory.h"
#include "platform/posix/posix_desktop_factory.h"

namespace sf::platform {

namespace {

// A machine without a window server: no application, no window, no screen.
class HeadlessDesktop final : public Desktop {
 public:
  std::vector<RunningApplication> runningApplications(std::string_view) override { return {}; }
  std::optional<ProcessId> frontmostApplication() override { return std::nullopt; }
  Value windowList() override { return {}; }
  std::vector<Screen> screens() override { return {}; }
};

}  // namespace

std::unique_ptr<Desktop> makeDesktop(ProcessCheck& /*processes: none to check*/) {
  return std::make_unique<HeadlessDesktop>();
}

std::unique_ptr<Desktop> makeDesktop() {
  return makeDesktop(directProcessCheck());
}

}  // namespace sf::platform
