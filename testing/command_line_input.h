#pragma once

// The command lines of the command-line fuzz corpus, as its check and the run of the corpus
// against the real binary read them. An input is one byte whose bit i says that argument i
// (i < 8) names an existing path, then the argument vector, elements separated by NUL bytes,
// element 0 the program.

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace sf::test {

struct CommandLineInput {
  std::vector<std::string> arguments;
  // The paths that exist: those the byte names, and a few that exist whatever it says.
  std::set<std::string> existing;
};

CommandLineInput decodeCommandLineInput(std::string_view bytes);

}  // namespace sf::test
