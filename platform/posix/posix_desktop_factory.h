#pragma once

#include <memory>

#include "platform/posix/process_check.h"
#include "platform/services.h"

namespace sf::platform {

// The desktop of a backend that runs on the POSIX main loop (platform/x11, platform/headless),
// checking processes through `processes` (the main loop gives directProcessCheck()). Defined
// beside makeDesktop() by each such backend.
std::unique_ptr<Desktop> makeDesktop(ProcessCheck& processes);

}  // namespace sf::platform
