#pragma once

// The desktop of the busy case: a private Xvfb without a window manager, N other windows and
// the Settings window, listed on the root the way a minimal EWMH window manager lists them,
// Settings on top and active. The Settings window belongs to this process, so that it counts as
// running while the benchmark runs. No window manager, because one that selects the same
// property changes on the same windows (openbox does) falls behind a flood of them, and every
// move asked of it would wait behind the flood: moves here are made directly and at once.

#include <xcb/xcb.h>

#include <memory>
#include <vector>

#include "followed_desktop.h"
#include "testing/x_client.h"
#include "testing/x_session.h"

namespace sf::benchmark {

class BusyDesktop : public FollowedDesktop {
 public:
  explicit BusyDesktop(int otherWindows);

  test::XSession& session() override { return session_; }
  const std::vector<xcb_window_t>& others() const { return others_; }

  void moveSettings(bool shifted) override;
  void settleSettings() override;

 private:
  test::XSession session_;
  std::unique_ptr<test::XClient> client_;
  std::vector<xcb_window_t> others_;
  xcb_window_t settings_ = XCB_NONE;
};

}  // namespace sf::benchmark
