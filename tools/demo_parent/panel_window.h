#pragma once

// The guidance panel a parent application shows under the Settings window: an X11 window
// placed exactly where the follower says, with a frame and a few lines of text.
//
// It is override-redirect, so no window manager moves, decorates or focuses it: the follower
// keeps seeing Settings (or the parent) as the frontmost application while the panel shows.

#include <xcb/xcb.h>

#include <memory>
#include <string>
#include <vector>

namespace sf::demo {

struct XcbDisconnect {
  void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
using XcbConnection = std::unique_ptr<xcb_connection_t, XcbDisconnect>;

class PanelWindow {
 public:
  // Connects to $DISPLAY and creates the (unmapped) window. `lines` are drawn top to bottom,
  // the first as a heading. Throws std::runtime_error when there is no display.
  explicit PanelWindow(std::vector<std::string> lines);
  ~PanelWindow();
  PanelWindow(const PanelWindow&) = delete;
  PanelWindow& operator=(const PanelWindow&) = delete;

  // Moves and resizes the window to this rectangle in top-left screen coordinates (origin at
  // the primary monitor's top-left corner), raises it and maps it.
  void show(int x, int y, int width, int height);
  void hide();

  // The descriptor to poll for X events, and the handler to call when it is readable (and once
  // before each poll: xcb may have read events while waiting for a reply).
  int fd() const;
  void processEvents();
  // False once the connection to the X server is lost.
  bool connected() const;

 private:
  void draw();

  XcbConnection connection_;
  xcb_screen_t* screen_ = nullptr;
  xcb_window_t window_ = 0;
  xcb_gcontext_t gc_ = 0;
  xcb_font_t font_ = 0;
  // Where the primary monitor's top-left corner lies in root-window coordinates.
  int originX_ = 0;
  int originY_ = 0;
  int width_ = 0;
  int height_ = 0;
  uint32_t background_ = 0;
  uint32_t frame_ = 0;
  uint32_t text_ = 0;
  std::vector<std::string> lines_;
};

}  // namespace sf::demo
