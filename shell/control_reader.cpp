/*
 * Loops over input lines; the end of input counts as "close", so losing the writer also terminates
 * the application.
 */
#include "shell/control_reader.h"

namespace sf {

void readControlInput(platform::Application& application) {
  for (;;) {
    const auto line = application.system().readStandardInputLine();
    if (!line || *line == "close") {
      break;
    }
  }
  application.dispatchToMain([&application] { application.terminate(); });
}

}  // namespace sf
