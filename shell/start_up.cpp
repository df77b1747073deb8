#include "shell/start_up.h"

#include "shell/control_reader.h"

namespace sf {

void startUp(platform::Application& application, const Arguments& arguments,
             std::shared_ptr<SettingsFollower>& follower) {
  application.setActivationPolicyAccessory();

  platform::System& system = application.system();
  const auto commandLine = checkCommandLine(arguments, system);
  if (!commandLine) {
    system.writeStandardError(usageMessage);
    system.exitNow(2);
  }
  // The usage message was the only thing ever to be said on standard error, and the platform's
  // libraries may write there on their own.
  system.silenceStandardError();
  const platform::ProcessId parentPID =
      commandLine->parentPID ? *commandLine->parentPID : system.parentProcessId();

  follower = std::make_shared<SettingsFollower>(application, parentPID);
  application.dispatchToBackground([&application] { readControlInput(application); });
  follower->startFollowing();
}

}  // namespace sf
