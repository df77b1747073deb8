#include "platform/posix/posix_desktop_factory.h"
#include "platform/posix/run_loop_application.h"

namespace sf::platform {

Application& sharedApplication() {
  // Made on first use and never destroyed: the control reader's thread may still reach it
  // while the process is ending.
  static Application* const application =
      new RunLoopApplication([](ProcessCheck& processes) { return makeDesktop(processes); });
  return *application;
}

}  // namespace sf::platform
