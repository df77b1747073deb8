#include "testing/desktop_session.h"

#include <stdlib.h>

#include <algorithm>
#include <stdexcept>

#include "platform/rect_dictionary.h"

namespace sf::test {

using namespace std::chrono_literals;

DesktopSession::DesktopSession(XSession::Options options)
    : windowManager_(options.windowManager),
      session_(std::make_unique<XSession>(options)),
      client_(std::make_unique<XClient>(session_->display())) {
  // The desktop finds its server as every X client does.
  ::setenv("DISPLAY", session_->display().c_str(), 1);
  // Must come after DISPLAY is set, which changes the environment of the whole process.
  desktop_ = platform::makeDesktop();
}

AppWindows DesktopSession::open(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), SF_SETTINGS_WINDOW);
  auto options = session_->onDisplay(std::move(arguments));
  options.inputFile = "/dev/null";
  // Owning the process from here on means that a throw below still ends it.
  AppWindows app(std::make_unique<ChildProcess>(std::move(options)),
                 windowManager_ ? client_.get() : nullptr);
  for (;;) {
    // Generous: under a loaded machine openbox can take seconds to manage a window.
    const auto line = app.process->readLine(30s);
    if (!line) {
      throw std::runtime_error("settings-window did not map its windows: " +
                               app.process->standardError());
    }
    if (*line == "mapped") {
      break;
    }
    if (line->rfind("window ", 0) == 0) {
      // The id follows the seven characters of the prefix and is read as decimal: "window 4194307"
      // gives 4194307.
      app.windows.push_back(static_cast<xcb_window_t>(std::stoul(line->substr(7))));
    }
  }
  if (windowManager_) {
    // Openbox updates the two lists at different moments.
    const bool managed = waitUntil([&] {
      const auto clients = client_->property32(client_->root(), "_NET_CLIENT_LIST");
      const auto stacking = client_->property32(client_->root(), "_NET_CLIENT_LIST_STACKING");
      // True at once when no window was announced.
      return std::all_of(app.windows.begin(), app.windows.end(), [&](xcb_window_t w) {
        return contains(clients, w) && contains(stacking, w) && client_->viewable(w) &&
               client_->property32(w, "_NET_FRAME_EXTENTS").size() == 4;
      });
    });
    if (!managed) {
      throw std::runtime_error("the window manager did not take the windows on");
    }
  }
  return app;
}

AppWindows& AppWindows::operator=(AppWindows&& other) noexcept {
  if (this != &other) {
    // Ends the process held so far before its window ids are overwritten, as end() needs them. The
    // moved-from object keeps its client but has no process, so its own end() does nothing.
    end();
    process = std::move(other.process);
    windows = std::move(other.windows);
    client_ = other.client_;
  }
  return *this;
}

void AppWindows::end() {
  if (process && client_ != nullptr) {
    EXPECT_TRUE(endStandIn(*process, *client_, windows))
        << "the window manager still lists the windows of an ended settings-window";
  }
  // Makes a repeated call harmless, such as the destructor's after an explicit end.
  process.reset();
}

void DesktopSession::setMonitors(const std::vector<std::vector<std::string>>& monitors) {
  for (const auto& monitor : monitors) {
    std::vector<std::string> command{"xrandr", "--setmonitor"};
    command.insert(command.end(), monitor.begin(), monitor.end());
    session_->run(command);
  }
}

void DesktopSession::activate(xcb_window_t window) {
  client_->activate(window);
  if (!waitUntil([&] { return client_->activeOnTop(window); })) {
    throw std::runtime_error("the window manager did not activate the window");
  }
}

std::vector<Value> DesktopSession::entriesOf(platform::ProcessId pid) {
  std::vector<Value> entries;
  const Value list = desktop_->windowList();
  // A list that is not an array counts as empty.
  for (const Value& entry : list.array() ? *list.array() : Value::Array{}) {
    const Value* owner = entry.member(platform::windowOwnerPidKey);
    if (owner != nullptr && owner->exactInteger() == pid) {
      entries.push_back(entry);
    }
  }
  return entries;
}

bool contains(const std::vector<std::uint32_t>& values, std::uint32_t value) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

std::vector<platform::ProcessId> pidsOf(const std::vector<platform::RunningApplication>& apps) {
  std::vector<platform::ProcessId> pids;
  for (const auto& app : apps) {
    pids.push_back(app.processIdentifier);
  }
  return pids;
}

std::vector<std::int64_t> ownerPids(const Value& windowList) {
  std::vector<std::int64_t> pids;
  for (const Value& entry : windowList.array() ? *windowList.array() : Value::Array{}) {
    const Value* owner = entry.member(platform::windowOwnerPidKey);
    // An entry without an integer owner still takes its place, so positions match the window list:
    // owners 12, none, 7 give 12, -1, 7.
    pids.push_back(owner != nullptr && owner->integer() ? *owner->integer() : -1);
  }
  return pids;
}

std::optional<Rect> boundsOf(const Value& entry) {
  const Value* bounds = entry.member(platform::windowBoundsKey);
  // Empty when the entry has no bounds at all.
  return bounds ? rectFromDictionary(*bounds) : std::nullopt;
}

}  // namespace sf::test
