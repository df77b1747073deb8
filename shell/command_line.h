#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services.h"

namespace sf {

// The argument vector, program path included.
using Arguments = std::vector<std::string>;

inline constexpr std::string_view usageMessage =
    "Expected an existing --app-bundle and --permission screen|accessibility\n";

// The element after the first element equal to `name`, whatever it holds; nothing when
// `name` does not occur or is the last element. Later occurrences are never looked at.
std::optional<std::string> option(const Arguments& arguments, std::string_view name);

// An optional "+" or "-" and one or more ASCII digits, nothing else, in the signed 32-bit
// range (the most negative value included). Nothing on any other text.
std::optional<std::int32_t> parseProcessId(std::string_view text);

// What an accepted command line yields: only the parent, as the bundle path and the
// permission word are checked and not used otherwise.
struct CommandLine {
  std::optional<platform::ProcessId> parentPID;  // nothing: use the parent process id
};

// Checks the command line: an existing --app-bundle whose path ends with ".app" and a
// --permission of "screen" or "accessibility". Nothing when it is rejected.
std::optional<CommandLine> checkCommandLine(const Arguments& arguments, platform::System& system);

}  // namespace sf
