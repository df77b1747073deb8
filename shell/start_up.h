#pragma once

#include <memory>

#include "follower/settings_follower.h"
#include "platform/services.h"
#include "shell/command_line.h"

namespace sf {

// Start-up on the main thread, up to the main loop: makes the application an accessory,
// checks the command line (a rejected one writes the usage message and exits with status
// 2), silences standard error, settles the parent, creates the follower into `follower`,
// starts the control reader and starts following.
void startUp(platform::Application& application, const Arguments& arguments,
             std::shared_ptr<SettingsFollower>& follower);

}  // namespace sf
