// settings-follower-probe: one look at the desktop as settings-follower sees it, and what its
// tick would decide now, printed as JSON. What to run when the panel does not show.

#include <string>
#include <string_view>

#include "follower/tick_decision.h"
#include "platform/services.h"
#include "probe/desktop_look.h"
#include "probe/report.h"
#include "shell/command_line.h"

namespace {

constexpr std::string_view usage =
    "usage: settings-follower-probe [--parent-pid <pid> | --version]\n";

// The project's version, given by the build (project() in the top-level CMakeLists.txt).
constexpr std::string_view version = SF_VERSION;

}  // namespace

int main(int argc, char** argv) {
  sf::platform::Application& application = sf::platform::sharedApplication();
  sf::platform::System& system = application.system();

  const sf::Arguments arguments(argv, argv + argc);
  if (arguments.size() == 2 && arguments[1] == "--version") {
    return system.writeStandardOutput(std::string(version) + "\n") ? 0 : 1;
  }
  sf::platform::ProcessId parentPID = system.parentProcessId();
  if (arguments.size() == 3 && arguments[1] == "--parent-pid") {
    const auto parsed = sf::parseProcessId(arguments[2]);
    if (!parsed) {
      system.writeStandardError(usage);
      return 2;
    }
    parentPID = *parsed;
  } else if (arguments.size() != 1) {
    system.writeStandardError(usage);
    return 2;
  }

  sf::probe::DesktopLook look = sf::probe::takeLook(application.desktop());
  sf::probe::RecordedDesktop recorded(look);
  sf::TickState state{parentPID, system.now(), false};
  const sf::TickDecision decision = sf::decideTick(system, recorded, state);
  return system.writeStandardOutput(sf::probe::report(version, look, parentPID, decision)) ? 0 : 1;
}
