#include "testing/command_line_input.h"

#include <cstdint>

namespace sf::test {

namespace {
// Paths that exist whatever the input says.
const char* const alwaysExisting[] = {"/Applications/Parent.app", "Parent.app", ".app",
                                      "/tmp/Parent.APP", "/tmp"};
}  // namespace

CommandLineInput decodeCommandLineInput(std::string_view bytes) {
  const auto named = bytes.empty() ? std::uint8_t{0} : static_cast<std::uint8_t>(bytes.front());
  if (!bytes.empty()) {
    bytes.remove_prefix(1);
  }
  CommandLineInput input;
  input.arguments.emplace_back();
  for (const char c : bytes) {
    if (c == '\0') {
      input.arguments.emplace_back();
    } else {
      input.arguments.back().push_back(c);
    }
  }
  input.existing.insert(std::begin(alwaysExisting), std::end(alwaysExisting));
  for (std::size_t i = 0; i < 8 && i < input.arguments.size(); ++i) {
    if (((named >> i) & 1U) != 0) {
      input.existing.insert(input.arguments[i]);
    }
  }
  return input;
}

}  // namespace sf::test
