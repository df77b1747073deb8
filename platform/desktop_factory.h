#pragma once

#include <memory>

#include "platform/services.h"

namespace sf::platform {

// The desktop of the window server the binary is built for. Declared once here and defined
// by each desktop backend (platform/x11, platform/headless, platform/macos); the build links
// exactly one of them, which is how the backend is chosen.
std::unique_ptr<Desktop> makeDesktop();

}  // namespace sf::platform
