// Replays the committed fuzz corpora through the fuzz checks, so that every build runs them.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz/checks.h"

namespace sf::fuzz {
namespace {

using Check = void (*)(const std::uint8_t*, std::size_t);

// Runs every file of the target's corpus through the check; returns how many there were.
int replay(const std::string& target, Check check) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(SF_FUZZ_CORPUS "/" + target)) {
    files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    // Shown with the check's message when a case fails.
    std::fprintf(stderr, "replaying %s\n", file.c_str());
    check(bytes.data(), bytes.size());
  }
  return static_cast<int>(files.size());
}

TEST(FuzzCorpus, CommandLine) {
  EXPECT_GE(replay("fuzz_command_line", checkCommandLine), 5);
}
TEST(FuzzCorpus, ControlInput) {
  EXPECT_GE(replay("fuzz_control_input", checkControlInput), 5);
}
TEST(FuzzCorpus, WindowSearch) {
  EXPECT_GE(replay("fuzz_window_search", checkWindowSearch), 5);
}
TEST(FuzzCorpus, Placement) {
  EXPECT_GE(replay("fuzz_placement", checkPlacement), 5);
}
#ifdef SF_FUZZ_X11
TEST(FuzzCorpus, PropertyDecoders) {
  EXPECT_GE(replay("fuzz_property_decoders", checkPropertyDecoders), 5);
}
#endif

}  // namespace
}  // namespace sf::fuzz
