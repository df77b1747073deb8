#pragma once

// An X session with openbox and the stand-in Settings window on it, active, and the place the
// panel must take below that window.

#include <xcb/xcb.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/rect.h"
#include "testing/child_process.h"
#include "testing/x_client.h"
#include "testing/x_session.h"

namespace sf::test {

class SettingsDesktop {
 public:
  explicit SettingsDesktop(const std::string& geometry = "400x300+100+100");
  ~SettingsDesktop();  // ends the stand-in as endStandIn does
  SettingsDesktop(const SettingsDesktop&) = delete;
  SettingsDesktop& operator=(const SettingsDesktop&) = delete;

  XSession& session() { return session_; }
  XClient& client() { return *client_; }
  xcb_window_t window() const { return window_; }
  ChildProcess& settingsProcess() { return *settings_; }

  // The follower on this display.
  ChildProcess::Options follower(std::vector<std::string> arguments) const;

  // The window's frame as drawn now, and the work area of the screen.
  Rect frame();
  Rect workArea();
  // Waits until the frame stays where it is for a few reads, and returns it.
  Rect settledFrame();
  // The placement line for the window where it is now, on the screen's work area
  // (expectedPlacementLine).
  std::string expectedLine();

  // Moves the frame's top-left corner there and waits until the window manager did.
  void moveTo(int x, int y);

 private:
  XSession session_;
  std::unique_ptr<XClient> client_;
  std::unique_ptr<ChildProcess> settings_;
  xcb_window_t window_ = XCB_NONE;
};

}  // namespace sf::test
