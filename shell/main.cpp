// settings-follower: follows the Settings window for a parent application and tells it, one
// line at a time on standard output, where its guidance panel should stand.

#include <memory>

#include "follower/settings_follower.h"
#include "platform/services.h"
#include "shell/command_line.h"
#include "shell/control_reader.h"

namespace {
// The application object and the one follower, kept for the life of the process.
sf::platform::Application* application = nullptr;
std::shared_ptr<sf::SettingsFollower> follower;
}  // namespace

int main(int argc, char** argv) {
  application = &sf::platform::sharedApplication();
  application->setActivationPolicyAccessory();

  sf::platform::System& system = application->system();
  const sf::Arguments arguments(argv, argv + argc);
  const auto commandLine = sf::checkCommandLine(arguments, system);
  if (!commandLine) {
    system.writeStandardError(sf::usageMessage);
    system.exitNow(2);
  }
  const sf::platform::ProcessId parentPID =
      commandLine->parentPid ? *commandLine->parentPid : system.parentProcessId();

  follower = std::make_shared<sf::SettingsFollower>(*application, parentPID);
  application->dispatchToBackground([] { sf::readControlInput(*application); });
  follower->startFollowing();
  application->run();
  return 0;
}
