#include "shell/command_line.h"

#include <algorithm>
#include <limits>

namespace sf {

std::optional<std::string> option(const Arguments& arguments, std::string_view name) {
  const auto found = std::find(arguments.begin(), arguments.end(), name);
  // The value is taken even if it looks like an option: "--app-bundle --permission" yields
  // "--permission", which checkCommandLine then rejects for its ending.
  if (found == arguments.end() || found + 1 == arguments.end()) {
    return std::nullopt;
  }
  return *(found + 1);
}

std::optional<std::int32_t> parseProcessId(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) {
    return std::nullopt;
  }
  constexpr std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t highest = std::numeric_limits<std::int32_t>::max();
  std::int32_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') {
      return std::nullopt;
    }
    const auto digit = static_cast<std::int32_t>(c - '0');
    // Negative numbers accumulate downwards so that the lowest value fits.
    if (negative) {
      // Tested before multiplying, as signed overflow is undefined. At -214748364 a digit 8 still
      // fits and gives -2147483648; for 9 the bound is -214748363, so it is refused.
      if (value < (lowest + digit) / 10) {
        return std::nullopt;
      }
      value = value * 10 - digit;
    } else {
      if (value > (highest - digit) / 10) {
        return std::nullopt;
      }
      value = value * 10 + digit;
    }
  }
  return value;
}

std::optional<CommandLine> checkCommandLine(const Arguments& arguments, platform::System& system) {
  const auto bundle = option(arguments, "--app-bundle");
  if (!bundle || !bundle->ends_with(".app") || !system.fileExists(*bundle)) {
    return std::nullopt;
  }
  const auto permission = option(arguments, "--permission");
  if (!permission || (*permission != "screen" && *permission != "accessibility")) {
    return std::nullopt;
  }
  const auto pid = option(arguments, "--parent-pid");
  return CommandLine{parseProcessId(pid.value_or(""))};
}

}  // namespace sf
