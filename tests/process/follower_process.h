#pragma once

#include <string>
#include <vector>

#include "testing/child_process.h"

namespace sf::test {

// The settings-follower binary under test, started without a display so that it sees a
// desktop without Settings.
inline ChildProcess::Options followerOptions(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), SF_FOLLOWER_BINARY);
  return {.arguments = std::move(arguments), .environment = {{"DISPLAY", std::nullopt}}};
}

}  // namespace sf::test
