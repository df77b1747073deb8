#include "benchmark_desktop.h"

#include <algorithm>
#include <stdexcept>

namespace sf::benchmark {

using namespace std::chrono_literals;

namespace {

// settings-window opens at most this many windows per group.
constexpr int windowsPerGroup = 10000;

// The arguments of settings-window for N other windows: the first shown, the rest minimised.
std::vector<std::string> otherWindowArguments(const std::string& tool, int count) {
  std::vector<std::string> arguments{tool};
  const auto group = [&arguments](int windows, bool iconic) {
    if (arguments.size() > 1) {
      arguments.emplace_back("--next");
    }
    arguments.insert(arguments.end(), {"--class", "benchmark.Other", "--geometry", "400x300+40+60",
                                       "--count", std::to_string(windows)});
    if (iconic) {
      arguments.emplace_back("--iconic");
    }
  };
  const int shown = std::min(count, BenchmarkDesktop::shownWindows);
  group(shown, false);
  for (int left = count - shown; left > 0; left -= windowsPerGroup) {
    group(std::min(left, windowsPerGroup), true);
  }
  return arguments;
}

}  // namespace

BenchmarkDesktop::BenchmarkDesktop(const std::filesystem::path& settingsWindowTool,
                                   int otherWindows)
    : session_(test::XSession::Options{}) {
  const auto tool = settingsWindowTool.string();
  start({tool, "--class", "benchmark.Panel", "--type", "dock", "--strut-top", "25", "--geometry",
         "960x25+0+0"});
  if (otherWindows > 0) {
    start(otherWindowArguments(tool, otherWindows));
  }
  const std::string settings =
      start({tool, "--geometry", "500x400+200+100"}).substr(std::string("window ").size());
  settings_ = static_cast<xcb_window_t>(std::stoul(settings));
  client_ = std::make_unique<test::XClient>(session_.display());
  waitUntilManaged(static_cast<std::size_t>(otherWindows) + 2);
  session_.run({"xdotool", "windowactivate", "--sync", settings}, 30s);
  const auto frame = client_->outerFrame(settings_);
  if (!frame) {
    throw std::runtime_error("the Settings window has no frame");
  }
  homeX_ = static_cast<int>(frame->x);
  homeY_ = static_cast<int>(frame->y);
}

void BenchmarkDesktop::moveSettings(bool shifted) {
  client_->moveFrame(settings_, homeX_ + (shifted ? 40 : 0), homeY_);
}

void BenchmarkDesktop::settleSettings() {
  moveSettings(false);
  const bool home = test::waitUntil(
      [this] {
        const auto frame = client_->outerFrame(settings_);
        return frame && static_cast<int>(frame->x) == homeX_ &&
               static_cast<int>(frame->y) == homeY_;
      },
      10s);
  if (!home) {
    throw std::runtime_error("the Settings window did not go back home");
  }
}

// Starts a window tool and waits until its shown windows are mapped; gives its first line.
std::string BenchmarkDesktop::start(std::vector<std::string> arguments) {
  auto& tool = tools_.emplace_back(
      std::make_unique<test::ChildProcess>(session_.onDisplay(std::move(arguments))));
  std::string first;
  for (;;) {
    // Openbox takes a while to manage thousands of windows.
    const auto line = tool->readLine(900s);
    if (!line) {
      throw std::runtime_error("a window tool did not come up");
    }
    if (first.empty()) {
      first = *line;
    }
    if (*line == "mapped") {
      return first;
    }
  }
}

void BenchmarkDesktop::waitUntilManaged(std::size_t clients) {
  const xcb_window_t root = client_->root();
  const bool managed = test::waitUntil(
      [&] { return client_->property32(root, "_NET_CLIENT_LIST").size() >= clients; }, 900s);
  if (!managed) {
    throw std::runtime_error("openbox did not manage every window");
  }
}

}  // namespace sf::benchmark
