#pragma once

// The desktop the benchmark follows on: a private Xvfb with openbox, a top panel reserving
// 25 pixels, N other windows (the first 100 shown, the rest minimised) and the stand-in
// Settings window, active. The windows are opened a group at a time, and the desktop is ready
// once openbox is done with them all. It can move the Settings window between two places 40
// pixels apart.

#include <xcb/xcb.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "followed_desktop.h"
#include "testing/child_process.h"
#include "testing/x_client.h"
#include "testing/x_session.h"

namespace sf::benchmark {

class BenchmarkDesktop : public FollowedDesktop {
 public:
  // Windows beyond this many are opened minimised: Xvfb takes time quadratic in the number
  // of shown windows to map them, minutes for a few thousand.
  static constexpr int shownWindows = 100;

  BenchmarkDesktop(const std::filesystem::path& settingsWindowTool, int otherWindows);

  test::XSession& session() override { return session_; }

  // The window manager moves the frame a moment after it is asked.
  void moveSettings(bool shifted) override;
  void settleSettings() override;

 private:
  std::string start(std::vector<std::string> arguments);
  void waitUntilManaged(std::size_t clients);
  // Waits until the window manager has handled every event that came before.
  void waitUntilWindowManagerIsDone();

  test::XSession session_;
  std::vector<std::unique_ptr<test::ChildProcess>> tools_;
  std::unique_ptr<test::XClient> client_;
  xcb_window_t settings_ = XCB_NONE;
  int homeX_ = 0;
  int homeY_ = 0;
};

}  // namespace sf::benchmark
