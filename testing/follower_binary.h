#pragma once

// The settings-follower binary the tests run: how it is started, its command line's required
// part, and how much slack its reactions get. Its path comes from the sf_follower_binary
// target, which also builds it first.

#include <optional>
#include <string>
#include <vector>

#include "testing/child_process.h"

namespace sf::test {

// Bounds on how soon the process reacts are a few ticks plus slack for a loaded machine; the
// sanitized builds run several times slower, so their slack is larger.
#ifdef SF_UNSANITIZED
inline constexpr int reactionSlack = 1;
#else
inline constexpr int reactionSlack = 3;
#endif

// The follower with these arguments after the program; DISPLAY as given, or unset, so that
// without a display it sees a desktop without Settings.
inline ChildProcess::Options followerOptions(std::vector<std::string> arguments,
                                             std::optional<std::string> display = std::nullopt) {
  arguments.insert(arguments.begin(), SF_FOLLOWER_BINARY);
  return {.arguments = std::move(arguments), .environment = {{"DISPLAY", std::move(display)}}};
}

// The command line's required part, with a bundle that exists.
inline std::vector<std::string> acceptedArguments(const std::string& bundle) {
  return {"--app-bundle", bundle, "--permission", "screen"};
}

}  // namespace sf::test
