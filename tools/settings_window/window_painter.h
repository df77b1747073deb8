#pragma once

// Draws the stand-in windows so that a screenshot reads at a glance: a top bar (a dock) as a
// dark strip with its name; any other window as a plain titled window with a few mock rows,
// the Settings ones listing permissions.

#include <xcb/xcb.h>

#include <cstdint>
#include <map>
#include <string>

class WindowPainter {
 public:
  struct Look {
    std::string title;
    bool bar = false;       // a top bar: its name on a dark strip
    bool settings = false;  // rows of permissions instead of placeholder rows
  };

  WindowPainter(xcb_connection_t* connection, xcb_screen_t* screen);
  ~WindowPainter();
  WindowPainter(const WindowPainter&) = delete;
  WindowPainter& operator=(const WindowPainter&) = delete;

  void add(xcb_window_t window, Look look, std::uint16_t width, std::uint16_t height);
  void resize(xcb_window_t window, std::uint16_t width, std::uint16_t height);
  void remove(xcb_window_t window);
  // Draws the whole window (on Expose).
  void paint(xcb_window_t window);

 private:
  struct Entry {
    Look look;
    std::uint16_t width;
    std::uint16_t height;
  };

  std::uint32_t color(std::uint32_t rgb);
  void fill(xcb_window_t window, std::uint32_t rgb, int x, int y, int width, int height);
  void text(xcb_window_t window, std::uint32_t rgb, std::uint32_t background, int x, int y,
            const std::string& line);

  xcb_connection_t* c_;
  xcb_screen_t* screen_;
  xcb_gcontext_t gc_ = XCB_NONE;
  xcb_font_t font_ = XCB_NONE;  // none when the server has no "fixed" font: no text then
  std::map<std::uint32_t, std::uint32_t> pixels_;
  std::map<xcb_window_t, Entry> windows_;
};
