#pragma once

#include <memory>

#include "platform/services.h"

namespace sf::platform {

// The desktop of a POSIX system, implemented by the desktop backend linked into the binary
// (platform/x11 or platform/headless).
std::unique_ptr<Desktop> makeDesktop();

}  // namespace sf::platform
