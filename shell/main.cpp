// settings-follower: follows the Settings window for a parent application and tells it, one
// line at a time on standard output, where its guidance panel should stand.

#include <memory>

#include "follower/settings_follower.h"
#include "platform/services.h"
#include "shell/start_up.h"

namespace {
// The application object and the one follower, kept for the life of the process.
sf::platform::Application* application = nullptr;
std::shared_ptr<sf::SettingsFollower> follower;
}  // namespace

int main(int argc, char** argv) {
  application = &sf::platform::sharedApplication();
  sf::startUp(*application, sf::Arguments(argv, argv + argc), follower);
  application->run();
  return 0;
}
