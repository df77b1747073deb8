#include "benchmark_desktop.h"

#include <algorithm>
#include <stdexcept>

namespace sf::benchmark {

using namespace std::chrono_literals;

namespace {

// Openbox works through the events of the windows it takes on (the properties it sets on them
// itself, the frames it makes: about 25 a window) one at a time, each against every event still
// waiting. Windows opened all at once leave it a backlog that takes time quadratic in its
// length: with 5000 it was still at it 40 minutes later, and the moves asked of it waited
// behind the backlog. Opened this many at a time, each group left for openbox to finish, the
// backlog stays short: 5000 windows take 40 s.
constexpr int windowsPerGroup = 250;

// A settings-window command and the number of windows it opens.
struct WindowGroup {
  std::vector<std::string> arguments;
  int windows = 0;
};

// The groups of N other windows: the first 100 shown, the rest minimised.
std::vector<WindowGroup> otherWindowGroups(const std::string& tool, int count) {
  std::vector<WindowGroup> groups;
  const auto group = [&](int windows, bool iconic) {
    WindowGroup& g = groups.emplace_back();
    g.arguments = {tool,
                   "--class",
                   "benchmark.Other",
                   "--geometry",
                   "400x300+40+60",
                   "--count",
                   std::to_string(windows)};
    if (iconic) {
      g.arguments.emplace_back("--iconic");
    }
    g.windows = windows;
  };
  const int shown = std::min(count, BenchmarkDesktop::shownWindows);
  if (shown > 0) {
    group(shown, false);
  }
  for (int left = count - shown; left > 0; left -= windowsPerGroup) {
    group(std::min(left, windowsPerGroup), true);
  }
  return groups;
}

}  // namespace

BenchmarkDesktop::BenchmarkDesktop(const std::filesystem::path& settingsWindowTool,
                                   int otherWindows)
    : session_(test::XSession::Options{}) {
  const auto tool = settingsWindowTool.string();
  client_ = std::make_unique<test::XClient>(session_.display());
  start({tool, "--class", "benchmark.Panel", "--type", "dock", "--strut-top", "25", "--geometry",
         "960x25+0+0"});
  std::size_t opened = 1;
  for (auto& group : otherWindowGroups(tool, otherWindows)) {
    opened += static_cast<std::size_t>(group.windows);
    start(std::move(group.arguments));
    waitUntilManaged(opened);
    waitUntilWindowManagerIsDone();
  }
  const std::string settings =
      start({tool, "--geometry", "500x400+200+100"}).substr(std::string("window ").size());
  settings_ = static_cast<xcb_window_t>(std::stoul(settings));
  waitUntilManaged(static_cast<std::size_t>(otherWindows) + 2);
  session_.run({"xdotool", "windowactivate", "--sync", settings}, 30s);
  waitUntilWindowManagerIsDone();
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

void BenchmarkDesktop::waitUntilWindowManagerIsDone() {
  // A window manager answers _NET_REQUEST_FRAME_EXTENTS for a window it has not taken on by
  // setting the extents it would give it. Openbox handles its events in order, so that answer
  // comes once it is done with everything before.
  xcb_connection_t* c = client_->get();
  const auto* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_window_t probe = xcb_generate_id(c);
  xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, client_->root(), 0, 0, 10, 10, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
  client_->requestFrameExtents(probe);
  const bool done = test::waitUntil(
      [&] { return client_->property32(probe, "_NET_FRAME_EXTENTS").size() == 4; }, 900s);
  client_->destroyWindow(probe);
  if (!done) {
    throw std::runtime_error("openbox did not get through the events of the windows opened");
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
