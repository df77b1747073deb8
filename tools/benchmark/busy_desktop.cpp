/*
 * Builds an X session in which this process does the window manager's bookkeeping itself: the
 * constructor creates the windows, then publishes them through root properties. Moves then go
 * straight to the server over the same client connection, so settling needs no polling.
 */
#include "busy_desktop.h"

#include <unistd.h>

#include <string>

namespace sf::benchmark {

namespace {

// Used for both creation and moves; with no window manager to place or frame the window, home
// needs no reading back.
constexpr int homeX = 200;
constexpr int homeY = 100;

}  // namespace

BusyDesktop::BusyDesktop(int otherWindows) : session_({.windowManager = false}) {
  client_ = std::make_unique<test::XClient>(session_.display());
  xcb_connection_t* c = client_->get();
  const auto* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  // Unmapped, as the benchmark desktop's minimised windows are: the follower reads them all
  // the same.
  for (int i = 0; i < otherWindows; ++i) {
    const xcb_window_t w = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, client_->root(), 40, 60, 400, 300, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    others_.push_back(w);
  }
  settings_ = client_->createWindow({homeX, homeY, 500, 400});
  // The explicit length keeps the NUL between the two names; without it the string would end after
  // "settings".
  client_->setProperty(settings_, "WM_CLASS", "STRING", 8,
                       std::string("settings\0com.apple.systempreferences\0", 38));
  client_->setProperty32(settings_, "_NET_WM_PID", "CARDINAL",
                         {static_cast<std::uint32_t>(::getpid())});
  std::vector<std::uint32_t> listed(others_.begin(), others_.end());
  // Stacking lists run bottom to top, so the last entry is the topmost window.
  listed.push_back(settings_);
  client_->setProperty32(client_->root(), "_NET_CLIENT_LIST", "WINDOW", listed);
  client_->setProperty32(client_->root(), "_NET_CLIENT_LIST_STACKING", "WINDOW", listed);
  client_->setProperty32(client_->root(), "_NET_ACTIVE_WINDOW", "WINDOW", {settings_});
}

void BusyDesktop::moveSettings(bool shifted) {
  // Absolute positions, x 200 or 240, so repeating a call does not add up.
  const std::uint32_t corner[] = {static_cast<std::uint32_t>(homeX + (shifted ? 40 : 0)),
                                  static_cast<std::uint32_t>(homeY)};
  xcb_configure_window(client_->get(), settings_, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y,
                       corner);
  client_->sync();
}

void BusyDesktop::settleSettings() {
  moveSettings(false);  // done once the server has handled it
}

}  // namespace sf::benchmark
