#pragma once

#include <string>

#include "platform/x11/connection.h"

namespace sf::platform::x11 {

// Why a connection that is not usable could not be used, in words for a person: what the X
// client library says of it, or how the server failed it.
std::string whyUnusable(const Connection& connection);

// A server that took the connection but let a read wait beyond the reply deadline.
std::string notAnswering();

// An attempt that is still waiting for the server's set-up.
std::string setUpUnfinished();

}  // namespace sf::platform::x11
