#include "platform/posix/posix_desktop_factory.h"
#include "platform/posix/run_loop_application.h"
#include "platform/posix/standard_streams.h"

namespace sf::platform {

Application& sharedApplication() {
  // Made on first use and never destroyed: the control reader's thread may still reach it
  // while the process is ending. Before it opens any descriptor, the standard streams' numbers
  // are held, so that none of its descriptors can be taken for a stream.
  static Application* const application = [] {
    holdStandardStreams();
    return new RunLoopApplication([](ProcessCheck& processes) { return makeDesktop(processes); });
  }();
  return *application;
}

}  // namespace sf::platform
