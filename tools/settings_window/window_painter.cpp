/*
 * Draws mock windows with core X11 requests, from a table that maps each window id to its look and
 * last known size. The owner registers a window, feeds in size changes, asks for a paint on Expose
 * and drops the entry once the window is destroyed; ids not in the table are ignored. Painting
 * goes back to front with filled rectangles and text, all through one graphics context whose
 * colours are set again before each drawing request. Nothing here flushes the connection, so the
 * caller has to do so after painting.
 */
#include "window_painter.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>

namespace {

// Colours as 0xRRGGBB.
constexpr std::uint32_t barColor = 0x2e3440;
constexpr std::uint32_t barText = 0xeceff4;
constexpr std::uint32_t bodyColor = 0xf2f2f2;
constexpr std::uint32_t sidebarColor = 0xe1e3e8;
constexpr std::uint32_t rowColor = 0xffffff;
constexpr std::uint32_t lineColor = 0xc8cbd2;
constexpr std::uint32_t textColor = 0x2e3440;
constexpr std::uint32_t mutedColor = 0x9aa0ab;
constexpr std::uint32_t accentColor = 0x3b82f6;

// The "fixed" font's cell: 6 by 13 pixels, the baseline 10 below its top.
constexpr int baseline = 10;
constexpr int rowHeight = 30;

// The row loop in paint() indexes this with a literal bound of 4, so the two must change together.
constexpr std::array<const char*, 4> permissionRows = {"Screen Recording", "Accessibility",
                                                       "Camera", "Microphone"};

}  // namespace

WindowPainter::WindowPainter(xcb_connection_t* connection, xcb_screen_t* screen)
    : c_(connection), screen_(screen) {
  gc_ = xcb_generate_id(c_);
  xcb_create_gc(c_, gc_, screen_->root, 0, nullptr);
  const xcb_font_t font = xcb_generate_id(c_);
  const char name[] = "fixed";
  // The checked request waits for the server's answer; a null error means the font opened.
  // Otherwise font_ stays XCB_NONE and text() draws nothing.
  std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(
      xcb_request_check(c_, xcb_open_font_checked(c_, font, sizeof name - 1, name)), &std::free);
  if (!error) {
    font_ = font;
    const std::uint32_t values[] = {font_};
    xcb_change_gc(c_, gc_, XCB_GC_FONT, values);
  }
}

// Sends requests, so the connection must outlive the painter.
WindowPainter::~WindowPainter() {
  if (font_ != XCB_NONE) {
    xcb_close_font(c_, font_);
  }
  xcb_free_gc(c_, gc_);
}

void WindowPainter::add(xcb_window_t window, Look look, std::uint16_t width, std::uint16_t height) {
  windows_[window] = {std::move(look), width, height};
}

// Only records the size; the next paint() uses it.
void WindowPainter::resize(xcb_window_t window, std::uint16_t width, std::uint16_t height) {
  if (const auto entry = windows_.find(window); entry != windows_.end()) {
    entry->second.width = width;
    entry->second.height = height;
  }
}

void WindowPainter::remove(xcb_window_t window) {
  windows_.erase(window);
}

// Each colour costs one round trip to the server, then comes from pixels_. A failed allocation is
// cached too, as black or white.
std::uint32_t WindowPainter::color(std::uint32_t rgb) {
  if (const auto known = pixels_.find(rgb); known != pixels_.end()) {
    return known->second;
  }
  // 8-bit channels to the 16-bit ones X asks for.
  auto channel = [rgb](int shift) {
    // Multiplying by 257 repeats the byte, so 0x2e becomes 0x2e2e and 0xff becomes 0xffff, full
    // intensity.
    return static_cast<std::uint16_t>(((rgb >> shift) & 0xff) * 257);
  };
  std::unique_ptr<xcb_alloc_color_reply_t, decltype(&std::free)> reply(
      xcb_alloc_color_reply(
          c_, xcb_alloc_color(c_, screen_->default_colormap, channel(16), channel(8), channel(0)),
          nullptr),
      &std::free);
  // The fallback compares the channel sum with 384: 0x2e3440 sums to 162 and turns black, 0x3b82f6
  // sums to 435 and turns white.
  const bool dark = ((rgb >> 16) & 0xff) + ((rgb >> 8) & 0xff) + (rgb & 0xff) < 3 * 128;
  return pixels_[rgb] = reply ? reply->pixel : dark ? screen_->black_pixel : screen_->white_pixel;
}

void WindowPainter::fill(xcb_window_t window, std::uint32_t rgb, int x, int y, int width,
                         int height) {
  // Small windows give negative sizes, which would wrap to huge unsigned ones in the casts below.
  if (width <= 0 || height <= 0) {
    return;
  }
  const std::uint32_t values[] = {color(rgb)};
  xcb_change_gc(c_, gc_, XCB_GC_FOREGROUND, values);
  const xcb_rectangle_t rectangle{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                                  static_cast<std::uint16_t>(std::min(width, 0xffff)),
                                  static_cast<std::uint16_t>(std::min(height, 0xffff))};
  xcb_poly_fill_rectangle(c_, window, gc_, 1, &rectangle);
}

void WindowPainter::text(xcb_window_t window, std::uint32_t rgb, std::uint32_t background, int x,
                         int y, const std::string& line) {
  if (font_ == XCB_NONE || line.empty()) {
    return;
  }
  const std::uint32_t values[] = {color(rgb), color(background)};
  xcb_change_gc(c_, gc_, XCB_GC_FOREGROUND | XCB_GC_BACKGROUND, values);
  // The request holds the length in one byte, so longer text is cut at 255. Image text also fills
  // the box behind the glyphs, hence the background parameter must match what lies beneath.
  const auto length = static_cast<std::uint8_t>(std::min<std::size_t>(line.size(), 255));
  xcb_image_text_8(c_, length, window, gc_, static_cast<std::int16_t>(x),
                   static_cast<std::int16_t>(y + baseline), line.data());
}

void WindowPainter::paint(xcb_window_t window) {
  const auto found = windows_.find(window);
  if (found == windows_.end()) {
    return;
  }
  const Look& look = found->second.look;
  const int width = found->second.width;
  const int height = found->second.height;

  if (look.bar) {
    fill(window, barColor, 0, 0, width, height);
    text(window, barText, barColor, 10, (height - 13) / 2, look.title);
    return;
  }

  fill(window, bodyColor, 0, 0, width, height);
  int left = 18;
  std::string heading = look.title;
  if (look.settings) {
    // A sidebar of placeholder entries, the selected one in the accent colour, and the page
    // where permissions are granted.
    const int sidebar = std::min(150, width / 4);
    fill(window, sidebarColor, 0, 0, sidebar, height);
    for (int i = 0; i < 6; ++i) {
      // With a 150-pixel sidebar the widths cycle through 110, 96 and 82.
      fill(window, i == 3 ? accentColor : lineColor, 12, 16 + i * 22, sidebar - 40 - (i % 3) * 14,
           8);
    }
    left = sidebar + 18;
    heading = "Privacy & Security";
  }
  // Leaves an 18-pixel right margin: an 800-pixel Settings window has left at 168 and rows 614
  // wide.
  const int rowWidth = width - left - 18;
  text(window, textColor, bodyColor, left, 14, heading);
  fill(window, lineColor, left, 34, rowWidth, 1);
  // A row is drawn only if its whole slot fits: the first needs a height above 76, all four a
  // height above 166.
  for (int i = 0; i < 4 && 46 + (i + 1) * rowHeight < height; ++i) {
    const int top = 46 + i * rowHeight;
    fill(window, rowColor, left, top, rowWidth, rowHeight - 2);
    if (look.settings) {
      text(window, textColor, rowColor, left + 10, top + 8,
           permissionRows[static_cast<std::size_t>(i)]);
      // A switch at the right end of the row, the first one on.
      fill(window, i == 0 ? accentColor : lineColor, left + rowWidth - 40, top + 8, 28, 12);
    } else {
      // Placeholder bars alternate between 120 and 180 pixels, capped to keep 10 pixels free at
      // each end of the row.
      fill(window, mutedColor, left + 10, top + 11, std::min(rowWidth - 20, 120 + (i % 2) * 60), 6);
    }
  }
}
