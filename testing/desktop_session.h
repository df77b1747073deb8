#pragma once

// An X session with the X11 desktop of this process connected to it, and stand-in
// application windows (settings-window processes) started on it.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/desktop_factory.h"
#include "testing/child_process.h"
#include "testing/stand_in.h"
#include "testing/x_client.h"
#include "testing/x_session.h"

namespace sf {
inline void PrintTo(const Rect& r, std::ostream* os) {
  *os << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}
}  // namespace sf

namespace sf::test {

inline constexpr const char* settingsClass = "com.apple.systempreferences";

// One settings-window process and the windows it opened. It ends with this object: the
// process is killed, and with a client given (a session with a window manager gives its
// own), the end waits until the window manager let go of the windows (see endStandIn). End
// one before opening the next in its place: the next may be given the same window ids.
class AppWindows {
 public:
  AppWindows() = default;  // none yet
  explicit AppWindows(std::unique_ptr<ChildProcess> started, XClient* client = nullptr)
      : process(std::move(started)), client_(client) {}
  AppWindows(AppWindows&& other) noexcept = default;
  AppWindows& operator=(AppWindows&& other) noexcept;
  ~AppWindows() { end(); }

  platform::ProcessId pid() const { return process->pid(); }
  xcb_window_t window() const { return windows.at(0); }
  // Ends it now (the window ids stay known).
  void end();

  std::unique_ptr<ChildProcess> process;
  std::vector<xcb_window_t> windows;

 private:
  XClient* client_ = nullptr;
};

class DesktopSession {
 public:
  explicit DesktopSession(XSession::Options options = {});

  // Starts settings-window with these arguments and waits until its windows are mapped and,
  // with a window manager, managed and framed.
  AppWindows open(std::vector<std::string> arguments = {});

  // Waits until the window manager made this window the active one and raised it.
  void activate(xcb_window_t window);
  // Defines RandR monitors, each given as the arguments of `xrandr --setmonitor`.
  void setMonitors(const std::vector<std::vector<std::string>>& monitors);

  XSession& session() { return *session_; }
  XClient& client() { return *client_; }
  platform::Desktop& desktop() { return *desktop_; }

  // The window list's entries whose owner is this process.
  std::vector<Value> entriesOf(platform::ProcessId pid);

 private:
  bool windowManager_;
  std::unique_ptr<XSession> session_;
  std::unique_ptr<XClient> client_;
  std::unique_ptr<platform::Desktop> desktop_;
};

// The bytes of a string literal, embedded NULs included.
template <std::size_t N>
std::string bytes(const char (&literal)[N]) {
  return std::string(literal, N - 1);
}

bool contains(const std::vector<std::uint32_t>& values, std::uint32_t value);

std::vector<platform::ProcessId> pidsOf(const std::vector<platform::RunningApplication>& apps);

// The owner process ids of the window list's entries, front to back (-1 for none).
std::vector<std::int64_t> ownerPids(const Value& windowList);

std::optional<Rect> boundsOf(const Value& entry);

}  // namespace sf::test
