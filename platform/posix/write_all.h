#pragma once

#include <string_view>

namespace sf::platform {

// Writes every byte to the descriptor, going on after interruptions and short writes. False
// when a write failed or wrote nothing (the reader is gone, the descriptor is closed).
bool writeAll(int fd, std::string_view bytes);

}  // namespace sf::platform
