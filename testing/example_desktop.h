#pragma once

// The desktop of the README's example session, for the tests of the programs a parent author
// runs on it: an Xvfb screen managed by openbox, a 25 px top bar (so the work area starts 25 px
// down), and stand-in Settings windows put where a test says and brought to the front.

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "testing/desktop_session.h"

namespace sf::test {

class ExampleDesktop {
 public:
  ExampleDesktop() {
    topBar_ = s_.open({"--class", "org.example.TopBar", "--type", "dock", "--geometry",
                       "960x25+0+0", "--strut-top", "25"});
    const std::vector<std::uint32_t> workArea{0, 25, 960, 575};
    if (!waitUntil([&] {
          return s_.client().property32(s_.client().root(), "_NET_WORKAREA") == workArea;
        })) {
      throw std::runtime_error("the top bar did not reserve its strip");
    }
  }

  DesktopSession& session() { return s_; }
  const AppWindows& topBar() const { return topBar_; }

  // A stand-in Settings window with this outer frame, the active one.
  AppWindows openSettings(const Rect& frame) {
    AppWindows settings = s_.open({"--geometry", "500x400+0+0"});
    moveTo(settings, frame);
    activate(settings);
    return settings;
  }

  void moveTo(const AppWindows& app, const Rect& frame) {
    s_.client().moveResizeFrame(app.window(), frame);
    if (!waitUntil([&] { return s_.client().outerFrame(app.window()) == frame; })) {
      throw std::runtime_error("the frame did not land where it was sent");
    }
  }

  // Waits until the window manager made the window the active one, above every window but
  // the top bar.
  void activate(const AppWindows& app) {
    s_.client().activate(app.window());
    if (!waitUntil([&] { return s_.client().activeOnTop(app.window(), topBar_.window()); })) {
      throw std::runtime_error("the window manager did not activate the window");
    }
  }

 private:
  DesktopSession s_;
  AppWindows topBar_;
};

}  // namespace sf::test
