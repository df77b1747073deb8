#pragma once

// A scripted platform for driving the real logic in tests: applications, the frontmost
// application, windows and screens are set by the test, the clock is moved by the test and
// timers fire when the test says so.

#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/services.h"

namespace sf::fake {

// Thrown by FakeSystem::exitNow, so that a test sees the status instead of the process ending.
struct ExitCalled {
  int status;
};

class FakeDesktop final : public platform::Desktop {
 public:
  std::map<std::string, std::vector<platform::RunningApplication>, std::less<>> applications;
  std::optional<platform::ProcessId> frontmost;
  Value windows;
  std::vector<platform::Screen> screenList;
  int screenReads = 0;

  std::vector<platform::RunningApplication> runningApplications(
      std::string_view bundleIdentifier) override {
    const auto found = applications.find(bundleIdentifier);
    return found == applications.end() ? std::vector<platform::RunningApplication>{}
                                       : found->second;
  }
  std::optional<platform::ProcessId> frontmostApplication() override { return frontmost; }
  Value windowList() override { return windows; }
  std::vector<platform::Screen> screens() override {
    ++screenReads;
    return screenList;
  }
};

class FakeSystem final : public platform::System {
 public:
  std::set<std::string> existingPaths;
  std::vector<std::string> writes;  // each call to writeStandardOutput, as it was made
  std::string standardError;
  bool standardErrorSilenced = false;
  bool outputBroken = false;
  std::deque<std::string> inputLines;  // when empty, input has ended
  int linesRead = 0;
  std::set<platform::ProcessId> livingProcesses;
  platform::ProcessId parent = 1;
  double clock = 1'000'000;

  bool fileExists(const std::string& path) override { return existingPaths.contains(path); }
  bool writeStandardOutput(std::string_view bytes) override {
    if (outputBroken) {
      return false;
    }
    writes.emplace_back(bytes);
    return true;
  }
  void writeStandardError(std::string_view bytes) override {
    if (!standardErrorSilenced) {
      standardError += bytes;
    }
  }
  void silenceStandardError() override { standardErrorSilenced = true; }
  std::optional<std::string> readStandardInputLine() override {
    if (inputLines.empty()) {
      return std::nullopt;
    }
    ++linesRead;
    std::string line = std::move(inputLines.front());
    inputLines.pop_front();
    return line;
  }
  bool canSignal(platform::ProcessId pid) override { return livingProcesses.contains(pid); }
  platform::ProcessId parentProcessId() override { return parent; }
  double now() override { return clock; }
  [[noreturn]] void exitNow(int status) override { throw ExitCalled{status}; }
};

class FakeApplication final : public platform::Application {
 public:
  struct ScheduledTimer {
    double interval = 0;
    std::function<void()> callback;
  };

  FakeDesktop desktopState;
  FakeSystem systemState;
  bool accessory = false;
  int terminations = 0;
  std::deque<ScheduledTimer> timers;
  std::deque<std::function<void()>> mainQueue;
  std::deque<std::function<void()>> backgroundWork;

  void setActivationPolicyAccessory() override { accessory = true; }
  void run() override { runMainQueue(); }
  void terminate() override { ++terminations; }
  void scheduleRepeatingTimer(double interval, std::function<void()> callback) override {
    timers.push_back({interval, std::move(callback)});
  }
  void dispatchToMain(std::function<void()> work) override { mainQueue.push_back(std::move(work)); }
  void dispatchToBackground(std::function<void()> work) override {
    backgroundWork.push_back(std::move(work));
  }
  platform::Desktop& desktop() override { return desktopState; }
  platform::System& system() override { return systemState; }

  bool terminated() const { return terminations > 0; }

  // Moves the clock on by one interval of each timer and fires it, as the main loop would,
  // unless the application has been terminated. A timer that a callback schedules fires from
  // the next tick on.
  void tick() {
    const std::size_t count = timers.size();
    for (std::size_t i = 0; i < count && !terminated(); ++i) {
      systemState.clock += timers[i].interval;
      timers[i].callback();
    }
  }

  void runMainQueue() {
    while (!mainQueue.empty() && !terminated()) {
      auto work = std::move(mainQueue.front());
      mainQueue.pop_front();
      work();
    }
  }
};

}  // namespace sf::fake
