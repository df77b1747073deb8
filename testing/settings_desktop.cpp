/*
 * Brings up a session with a settings window on it and returns from the constructor only once
 * openbox lists, frames and activates that window. Each stage is awaited with a time limit, and a
 * stage that fails throws. Afterwards the geometry calls read the server afresh through client_
 * and keep no copy, so they follow each move. The window id printed by the child process ties all
 * of this together.
 */
#include "testing/settings_desktop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <thread>

#include "testing/follower_binary.h"
#include "testing/follower_output.h"
#include "testing/stand_in.h"

namespace sf::test {

using namespace std::chrono_literals;

// session_ is declared before client_, so the display accepts connections by the time the client
// connects.
SettingsDesktop::SettingsDesktop(const std::string& geometry)
    : client_(std::make_unique<XClient>(session_.display())) {
  auto options = session_.onDisplay({SF_SETTINGS_WINDOW, "--geometry", geometry});
  options.inputFile = "/dev/null";
  settings_ = std::make_unique<ChildProcess>(std::move(options));
  // Reads up to the line "mapped": "window 4194305" stores 4194305 in window_, and other lines are
  // skipped. The ten seconds apply to each line, not to the whole start.
  for (;;) {
    const auto line = settings_->readLine(10s);
    if (!line) {
      throw std::runtime_error("settings-window did not map its window " + std::to_string(window_) +
                               ": " + settings_->standardError() + "\n" + session_.logs());
    }
    if (line->rfind("window ", 0) == 0) {
      window_ = static_cast<xcb_window_t>(std::stoul(line->substr(7)));
    } else if (*line == "mapped") {
      break;
    }
  }
  const auto has = [](const std::vector<std::uint32_t>& values, std::uint32_t value) {
    return std::find(values.begin(), values.end(), value) != values.end();
  };
  // A mapped window is not yet a managed one: both client lists and the four frame extents (left,
  // right, top, bottom) must be there too before activation is requested.
  const bool managed = waitUntil([&] {
    return has(client_->property32(client_->root(), "_NET_CLIENT_LIST"), window_) &&
           has(client_->property32(client_->root(), "_NET_CLIENT_LIST_STACKING"), window_) &&
           client_->viewable(window_) &&
           client_->property32(window_, "_NET_FRAME_EXTENTS").size() == 4;
  });
  if (!managed) {
    throw std::runtime_error("openbox did not take the Settings window on");
  }
  client_->activate(window_);
  if (!waitUntil([&] { return client_->activeOnTop(window_); })) {
    throw std::runtime_error("openbox did not activate the Settings window");
  }
}

SettingsDesktop::~SettingsDesktop() {
  // Reports through EXPECT_TRUE because a destructor must not throw. It runs before the members
  // are destroyed, so the client and the session still work here.
  EXPECT_TRUE(endStandIn(*settings_, *client_, {window_}))
      << "openbox still lists the Settings window after its process ended";
}

ChildProcess::Options SettingsDesktop::follower(std::vector<std::string> arguments) const {
  return followerOptions(std::move(arguments), session_.display());
}

Rect SettingsDesktop::frame() {
  const auto frame = client_->outerFrame(window_);
  if (!frame) {
    throw std::runtime_error("the Settings window has no frame");
  }
  return *frame;
}

Rect SettingsDesktop::workArea() {
  const auto area = client_->property32(client_->root(), "_NET_WORKAREA");
  if (area.size() < 4) {
    throw std::runtime_error("no work area");
  }
  // The property holds x, y, width and height for each desktop, and the first four values belong
  // to the first desktop. The position passes through a signed type so that a negative one would
  // keep its sign.
  return {static_cast<double>(static_cast<std::int32_t>(area[0])),
          static_cast<double>(static_cast<std::int32_t>(area[1])), static_cast<double>(area[2]),
          static_cast<double>(area[3])};
}

Rect SettingsDesktop::settledFrame() {
  Rect last = frame();
  int same = 0;
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  // Needs three equal reads in a row, 50 ms apart, so at least 150 ms without change; a differing
  // read sets the count back to 0 and becomes the new reference.
  while (same < 3) {
    if (std::chrono::steady_clock::now() >= deadline) {
      throw std::runtime_error("the Settings window does not settle");
    }
    std::this_thread::sleep_for(50ms);
    const Rect now = frame();
    same = now == last ? same + 1 : 0;
    last = now;
  }
  return last;
}

std::string SettingsDesktop::expectedLine() {
  return expectedPlacementLine(settledFrame(), workArea());
}

void SettingsDesktop::moveTo(int x, int y) {
  client_->moveFrame(window_, x, y);
  // The exact comparison works because the frame's position comes from whole numbers that a double
  // holds exactly.
  const bool moved = waitUntil([&] {
    const Rect now = frame();
    return now.x == x && now.y == y;
  });
  if (!moved) {
    throw std::runtime_error("openbox did not move the Settings window");
  }
}

}  // namespace sf::test
