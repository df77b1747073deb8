// The command line and start-up, on the inputs that testing/command_line_input.h describes,
// against the rule of testing/command_line_rule.h.

#include <optional>
#include <string>

#include "fuzz/checks.h"
#include "shell/command_line.h"
#include "shell/start_up.h"
#include "testing/command_line_input.h"
#include "testing/command_line_rule.h"
#include "testing/fake_platform.h"
#include "testing/follower_output.h"

namespace sf::fuzz {

namespace {

// The process id the fake reports as this process's parent.
constexpr platform::ProcessId realParent = 4242;

}  // namespace

void checkCommandLine(const std::uint8_t* data, std::size_t size) {
  const test::CommandLineInput input =
      test::decodeCommandLineInput({reinterpret_cast<const char*>(data), size});
  const Arguments& arguments = input.arguments;

  fake::FakeApplication app;
  fake::FakeSystem& system = app.systemState;
  system.existingPaths = input.existing;
  system.parent = realParent;

  // What must happen.
  const auto expected = test::expectedCommandLine(
      arguments, [&](const std::string& path) { return input.existing.contains(path); });
  const bool accepted = expected.accepted;
  const auto pid = expected.parentPid;

  const std::string pidText = test::valueAfter(arguments, "--parent-pid").value_or("");
  require(parseProcessId(pidText) == pid, "--parent-pid parsed wrongly");
  for (const std::string& argument : arguments) {
    require(parseProcessId(argument) == test::expectedProcessId(argument),
            "process id parsed wrongly");
  }

  const auto commandLine = sf::checkCommandLine(arguments, system);
  require(commandLine.has_value() == accepted, "command line accepted or rejected wrongly");
  if (commandLine) {
    require(commandLine->parentPID == pid, "wrong parent process id");
  }

  // Only the parent start-up should settle on is alive: the first tick then gets past the
  // liveness test and, with no Settings running, publishes the hidden event and goes on.
  system.livingProcesses = {pid.value_or(realParent)};
  std::shared_ptr<SettingsFollower> follower;
  std::optional<int> exitStatus;
  try {
    startUp(app, arguments, follower);
  } catch (const fake::ExitCalled& exit) {
    exitStatus = exit.status;
  }

  require(app.accessory, "not made an accessory");
  if (accepted) {
    require(!exitStatus, "an accepted command line ended the process");
    require(follower != nullptr, "no follower for an accepted command line");
    require(system.standardError.empty(), "standard error written for an accepted command line");
    require(app.backgroundWork.size() == 1, "the control reader is not started once");
    require(system.writes == std::vector<std::string>{"ready\n", "{\"visible\":false}\n"},
            "accepted: not \"ready\" and the hidden event");
    require(app.terminations == 0, "the chosen parent is not the one followed");
  } else {
    require(exitStatus == 2, "a rejected command line did not exit with status 2");
    require(system.standardError == test::usageMessage,
            "a rejected command line gave no usage message");
    require(system.writes.empty(), "a rejected command line wrote to standard output");
    require(follower == nullptr, "a follower for a rejected command line");
    require(app.backgroundWork.empty(), "a control reader for a rejected command line");
  }
}

}  // namespace sf::fuzz
