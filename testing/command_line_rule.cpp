#include "testing/command_line_rule.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

namespace sf::test {

std::optional<std::string> valueAfter(const std::vector<std::string>& arguments,
                                      const std::string& name) {
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (arguments[i] == name) {
      if (i + 1 == arguments.size()) {
        return std::nullopt;
      }
      return arguments[i + 1];
    }
  }
  return std::nullopt;
}

std::optional<std::int32_t> expectedProcessId(const std::string& text) {
  const std::size_t first = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
  if (first == text.size()) {
    return std::nullopt;
  }
  for (std::size_t i = first; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') {
      return std::nullopt;
    }
  }
  errno = 0;
  const long long value = std::strtoll(text.c_str(), nullptr, 10);
  if (errno == ERANGE || value < std::numeric_limits<std::int32_t>::min() ||
      value > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(value);
}

ExpectedCommandLine expectedCommandLine(const std::vector<std::string>& arguments,
                                        const std::function<bool(const std::string&)>& exists) {
  const auto bundle = valueAfter(arguments, "--app-bundle");
  const auto permission = valueAfter(arguments, "--permission");
  const bool accepted = bundle && bundle->size() >= 4 &&
                        bundle->compare(bundle->size() - 4, 4, ".app") == 0 && exists(*bundle) &&
                        permission && (*permission == "screen" || *permission == "accessibility");
  return {accepted, expectedProcessId(valueAfter(arguments, "--parent-pid").value_or(""))};
}

}  // namespace sf::test
