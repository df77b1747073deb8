// The command line and start-up. Input: one byte whose bit i says that argument i (i < 8)
// names an existing path, then the argument vector, elements separated by NUL bytes, element
// 0 the program.

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <optional>
#include <set>

#include "fuzz/checks.h"
#include "shell/command_line.h"
#include "shell/start_up.h"
#include "testing/fake_platform.h"
#include "testing/follower_output.h"

namespace sf::fuzz {

namespace {

// Paths that exist whatever the input says.
const std::set<std::string> alwaysExisting = {"/Applications/Parent.app", "Parent.app", ".app",
                                              "/tmp/Parent.APP", "/tmp"};

// The process id the fake reports as this process's parent.
constexpr platform::ProcessId realParent = 4242;

Arguments splitOnNul(const std::string& text) {
  Arguments elements(1);
  for (const char c : text) {
    if (c == '\0') {
      elements.emplace_back();
    } else {
      elements.back().push_back(c);
    }
  }
  return elements;
}

// The element after the first one equal to `name`; nothing when there is none or `name` is
// last.
std::optional<std::string> valueOf(const Arguments& arguments, const std::string& name) {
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

bool endsWithApp(const std::string& path) {
  return path.size() >= 4 && path.substr(path.size() - 4) == ".app";
}

// A process id: an optional sign and decimal digits only, in the signed 32-bit range.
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

}  // namespace

void checkCommandLine(const std::uint8_t* data, std::size_t size) {
  Bytes input(data, size);
  const std::uint8_t existing = input.take();
  const Arguments arguments = splitOnNul(input.rest());

  fake::FakeApplication app;
  fake::FakeSystem& system = app.systemState;
  system.existingPaths = alwaysExisting;
  for (std::size_t i = 0; i < 8 && i < arguments.size(); ++i) {
    if ((existing >> i) & 1) {
      system.existingPaths.insert(arguments[i]);
    }
  }
  system.parent = realParent;

  // What must happen.
  const auto bundle = valueOf(arguments, "--app-bundle");
  const auto permission = valueOf(arguments, "--permission");
  const bool accepted = bundle && endsWithApp(*bundle) && system.existingPaths.contains(*bundle) &&
                        permission && (*permission == "screen" || *permission == "accessibility");
  const std::string pidText = valueOf(arguments, "--parent-pid").value_or("");
  const auto pid = expectedProcessId(pidText);

  require(parseProcessId(pidText) == pid, "--parent-pid parsed wrongly");
  for (const std::string& argument : arguments) {
    require(parseProcessId(argument) == expectedProcessId(argument), "process id parsed wrongly");
  }

  const auto commandLine = sf::checkCommandLine(arguments, system);
  require(commandLine.has_value() == accepted, "command line accepted or rejected wrongly");
  if (commandLine) {
    require(commandLine->appBundle == *bundle, "wrong bundle path");
    require(commandLine->permission == *permission, "wrong permission word");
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
