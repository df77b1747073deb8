/*
 * Checks how the arguments are read, from the lookup of one option and the parsing of a process id
 * to the verdict on a whole command line. The lookup and the parser are tested on plain text. The
 * verdict also depends on which paths exist, which a fake system answers from a fixed list, so
 * nothing is needed on disk.
 */
#include "shell/command_line.h"

#include <gtest/gtest.h>

#include "testing/fake_platform.h"
#include "testing/rejected_command_lines.h"

namespace sf {
namespace {

// The next element is taken as it stands, even if it is empty or looks like another option. An
// empty value thus differs from no value, which results when the name comes last or is spelled
// differently, in case or with "=".
TEST(Option, TakesTheElementAfterTheFirstOccurrence) {
  const struct {
    Arguments arguments;
    std::optional<std::string> value;
  } cases[] = {
      {{"prog", "--permission", "screen"}, "screen"},
      {{"prog", "--permission", ""}, ""},
      {{"prog", "--permission", "--app-bundle"}, "--app-bundle"},
      {{"prog", "--permission", "audio", "--permission", "screen"}, "audio"},
      {{"prog", "--permission"}, std::nullopt},
      {{"prog", "--Permission", "screen"}, std::nullopt},
      {{"prog", "--permission=screen"}, std::nullopt},
      {{"prog"}, std::nullopt},
      {{"--permission", "screen"}, "screen"},  // the program path is scanned too
  };
  for (const auto& c : cases) {
    EXPECT_EQ(option(c.arguments, "--permission"), c.value)
        << ::testing::PrintToString(c.arguments);
  }
}

// The whole text must be a number with at most one sign. The range applies to the value and not to
// the length: 23 characters with leading zeros still give 42, while 2147483648 is one too many.
TEST(ParseProcessId, AcceptsSignedDecimalInThe32BitRange) {
  const struct {
    const char* text;
    // Empty for text that must be refused, which keeps a refusal apart from a valid 0. The lowest
    // value is written as a subtraction because 2147483648 does not fit a 32-bit int.
    std::optional<std::int32_t> value;
  } cases[] = {
      {"812", 812},
      {"+17", 17},
      {"007", 7},
      {"-0", 0},
      {"-1", -1},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"00000000000000000000042", 42},
      {"", std::nullopt},
      {"abc", std::nullopt},
      {"12x", std::nullopt},
      {" 12", std::nullopt},
      {"12 ", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"+-1", std::nullopt},
      {"--1", std::nullopt},
      {"0x10", std::nullopt},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"\xd9\xa3", std::nullopt},  // a digit outside ASCII
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parseProcessId(c.text), c.value) << '"' << c.text << '"';
  }
}

// The options may come in either order. A parent pid that is malformed or lacks its value does not
// reject the line; it is treated as if none had been given, whereas -1 is passed on as a number.
TEST(CheckCommandLine, AcceptsAnExistingBundleAndAKnownPermission) {
  fake::FakeSystem system;
  system.existingPaths = {"/tmp/x.app", "Relative.app"};
  const struct {
    Arguments arguments;
    std::optional<platform::ProcessId> parentPID;
  } accepted[] = {
      {{"prog", "--app-bundle", "/tmp/x.app", "--permission", "screen"}, std::nullopt},
      {{"prog", "--permission", "accessibility", "--app-bundle", "Relative.app"}, std::nullopt},
      {{"prog", "--app-bundle", "/tmp/x.app", "--permission", "screen", "--parent-pid", "-1"}, -1},
      {{"prog", "--app-bundle", "/tmp/x.app", "--permission", "screen", "--parent-pid", "x"},
       std::nullopt},
      {{"prog", "--app-bundle", "/tmp/x.app", "--permission", "screen", "--parent-pid"},
       std::nullopt},
  };
  for (const auto& c : accepted) {
    const auto line = checkCommandLine(c.arguments, system);
    // Ends the test on a refused line, because the next check reads through the optional.
    ASSERT_TRUE(line.has_value()) << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(line->parentPID, c.parentPID);
  }
}

TEST(CheckCommandLine, RejectsEveryOtherLine) {
  const test::CommandLinePaths paths{.bundle = "/tmp/Parent.app",
                                     .otherApp = "/tmp/x.app",
                                     .upperCase = "/tmp/x.APP",
                                     .directory = "/tmp/bundle",
                                     .missing = "/tmp/Missing.app",
                                     .dangling = "/tmp/Dangling.app"};
  fake::FakeSystem system;
  // The missing and the dangling path are left out, so the fake reports both as not existing. The
  // other four exist, so a line refused over one of them is refused for something other than its
  // existence.
  system.existingPaths = {paths.bundle, paths.otherApp, paths.upperCase, paths.directory};
  for (const auto& [name, rest] : test::rejectedCommandLines(paths)) {
    Arguments arguments{"prog"};
    arguments.insert(arguments.end(), rest.begin(), rest.end());
    EXPECT_EQ(checkCommandLine(arguments, system), std::nullopt) << name;
  }
}

}  // namespace
}  // namespace sf
