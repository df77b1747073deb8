#pragma once

// The command line's rule as a user reads it in the README, written here apart from the
// program's own reading of it: the expected outcome of any argument vector, for the checks
// that compare the program with it (the fuzz check on the fake platform, the corpus run
// against the real binary).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sf::test {

// The element after the first one equal to `name`; nothing when there is none or `name` is
// last. Element 0, the program, is looked at too.
std::optional<std::string> valueAfter(const std::vector<std::string>& arguments,
                                      const std::string& name);

// A process id: an optional sign and ASCII decimal digits only, in the signed 32-bit range.
std::optional<std::int32_t> expectedProcessId(const std::string& text);

struct ExpectedCommandLine {
  bool accepted = false;
  // The --parent-pid given, when it parses; nothing: the helper's own parent.
  std::optional<std::int32_t> parentPid;
};

// Accepted when --app-bundle's value ends with ".app" and `exists` says it names a path,
// and --permission's value is "screen" or "accessibility".
ExpectedCommandLine expectedCommandLine(const std::vector<std::string>& arguments,
                                        const std::function<bool(const std::string&)>& exists);

}  // namespace sf::test
