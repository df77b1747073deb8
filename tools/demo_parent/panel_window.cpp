#include "tools/demo_parent/panel_window.h"

#include <xcb/randr.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/x11/monitors.h"
#include "platform/x11/reply.h"

namespace sf::demo {

namespace {

// Replies and events from xcb are malloc'ed; the backend's holder frees them, and checks that
// a reply is as long as its structure before anything is read.
using platform::x11::Reply;
using platform::x11::takeReply;

// Layout, in pixels (one point is one pixel on X11). The "fixed" font is 6 by 13.
constexpr int frameWidth = 3;
constexpr int headingHeight = 28;
constexpr int margin = 14;
constexpr int lineHeight = 18;
constexpr int baseline = 11;  // from the top of a line to the text's baseline

uint32_t allocColor(xcb_connection_t* connection, xcb_colormap_t colormap, uint16_t red,
                    uint16_t green, uint16_t blue, uint32_t fallback) {
  const auto reply = takeReply(xcb_alloc_color_reply(
      connection, xcb_alloc_color(connection, colormap, red, green, blue), nullptr));
  return reply ? reply->pixel : fallback;
}

// The primary monitor's top-left corner in root coordinates, by the follower's own rule
// (monitorsFromReply puts the primary monitor first). A server without RandR 1.5 monitors has
// one screen, the root window, at the origin.
std::pair<int, int> primaryOrigin(xcb_connection_t* connection, xcb_window_t root) {
  const xcb_query_extension_reply_t* randr = xcb_get_extension_data(connection, &xcb_randr_id);
  if (randr == nullptr || !randr->present) {
    return {0, 0};
  }
  const auto version = takeReply(xcb_randr_query_version_reply(
      connection, xcb_randr_query_version(connection, 1, 5), nullptr));
  if (!version || (version->major_version == 1 && version->minor_version < 5)) {
    return {0, 0};
  }
  const auto reply = takeReply(xcb_randr_get_monitors_reply(
      connection, xcb_randr_get_monitors(connection, root, 1), nullptr));
  if (!reply) {
    return {0, 0};
  }
  const std::vector<Rect> monitors = platform::x11::monitorsFromReply(*reply);
  if (monitors.empty()) {
    return {0, 0};
  }
  return {static_cast<int>(monitors.front().x), static_cast<int>(monitors.front().y)};
}

void setText(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
             std::string_view text) {
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, property, XCB_ATOM_STRING, 8,
                      static_cast<uint32_t>(text.size()), text.data());
}

}  // namespace

PanelWindow::PanelWindow(std::vector<std::string> lines) : lines_(std::move(lines)) {
  int screenNumber = 0;
  connection_.reset(xcb_connect(nullptr, &screenNumber));
  if (xcb_connection_has_error(connection_.get()) != 0) {
    throw std::runtime_error("cannot open the X display (is DISPLAY set?)");
  }
  xcb_connection_t* c = connection_.get();
  auto screens = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; i < screenNumber && screens.rem > 0; ++i) {
    xcb_screen_next(&screens);
  }
  screen_ = screens.data;
  std::tie(originX_, originY_) = primaryOrigin(c, screen_->root);

  const xcb_colormap_t colormap = screen_->default_colormap;
  background_ = allocColor(c, colormap, 0xf4f4, 0xf6f6, 0xfafa, screen_->white_pixel);
  frame_ = allocColor(c, colormap, 0x1e1e, 0x6666, 0xd0d0, screen_->black_pixel);
  text_ = allocColor(c, colormap, 0x2020, 0x2020, 0x2828, screen_->black_pixel);

  // Override-redirect: placed exactly at x,y, never decorated, never focused.
  window_ = xcb_generate_id(c);
  const uint32_t windowValues[] = {background_, 1, XCB_EVENT_MASK_EXPOSURE};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window_, screen_->root, 0, 0, 368, 264, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual,
                    XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, windowValues);
  width_ = 368;
  height_ = 264;
  // A name and a class, so that xwininfo, xdotool and screenshots can tell what it is.
  setText(c, window_, XCB_ATOM_WM_NAME, "Demo panel");
  setText(c, window_, XCB_ATOM_WM_CLASS, std::string_view("demo-parent\0Demo-parent\0", 24));
  // The origin the follower's x,y are taken from, for a script that checks where the panel
  // stands against the follower's lines.
  const std::string origin = std::to_string(originX_) + " " + std::to_string(originY_);
  const auto originAtom = takeReply(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 18, "SF_DEMO_PANEL_ORIGIN"), nullptr));
  if (originAtom) {
    setText(c, window_, originAtom->atom, origin);
  }

  font_ = xcb_generate_id(c);
  xcb_open_font(c, font_, 5, "fixed");
  gc_ = xcb_generate_id(c);
  const uint32_t gcValues[] = {text_, background_, frameWidth, font_};
  xcb_create_gc(c, gc_, window_,
                XCB_GC_FOREGROUND | XCB_GC_BACKGROUND | XCB_GC_LINE_WIDTH | XCB_GC_FONT, gcValues);
  xcb_flush(c);
}

PanelWindow::~PanelWindow() {
  xcb_connection_t* c = connection_.get();
  xcb_free_gc(c, gc_);
  xcb_close_font(c, font_);
  xcb_destroy_window(c, window_);
  xcb_flush(c);
}

void PanelWindow::show(int x, int y, int width, int height) {
  // X11 carries positions as 16-bit signed and sizes as 16-bit unsigned, at least 1.
  auto position = [](int value) { return std::clamp(value, INT16_MIN, INT16_MAX); };
  width_ = std::clamp(width, 1, static_cast<int>(UINT16_MAX));
  height_ = std::clamp(height, 1, static_cast<int>(UINT16_MAX));
  const uint32_t values[] = {
      static_cast<uint32_t>(position(x + originX_)), static_cast<uint32_t>(position(y + originY_)),
      static_cast<uint32_t>(width_), static_cast<uint32_t>(height_), XCB_STACK_MODE_ABOVE};
  xcb_configure_window(connection_.get(), window_,
                       XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                           XCB_CONFIG_WINDOW_HEIGHT | XCB_CONFIG_WINDOW_STACK_MODE,
                       values);
  xcb_map_window(connection_.get(), window_);
  draw();  // a move alone brings no Expose event
  xcb_flush(connection_.get());
}

void PanelWindow::hide() {
  xcb_unmap_window(connection_.get(), window_);
  xcb_flush(connection_.get());
}

int PanelWindow::fd() const {
  return xcb_get_file_descriptor(connection_.get());
}

bool PanelWindow::connected() const {
  return xcb_connection_has_error(connection_.get()) == 0;
}

void PanelWindow::processEvents() {
  while (const Reply<xcb_generic_event_t> event{xcb_poll_for_event(connection_.get())}) {
    const auto type = event->response_type & ~0x80;
    if (type == XCB_EXPOSE && reinterpret_cast<xcb_expose_event_t*>(event.get())->count == 0) {
      draw();
    }
    // Everything else (errors included: a request on a window that went away) is of no use.
  }
  xcb_flush(connection_.get());
}

void PanelWindow::draw() {
  xcb_connection_t* c = connection_.get();
  auto setColors = [&](uint32_t foreground, uint32_t background) {
    const uint32_t values[] = {foreground, background};
    xcb_change_gc(c, gc_, XCB_GC_FOREGROUND | XCB_GC_BACKGROUND, values);
  };
  auto text = [&](int x, int y, const std::string& line) {
    const auto length = static_cast<uint8_t>(std::min<std::size_t>(line.size(), UINT8_MAX));
    xcb_image_text_8(c, length, window_, gc_, static_cast<int16_t>(x), static_cast<int16_t>(y),
                     line.data());
  };
  const auto w = static_cast<uint16_t>(width_);

  xcb_clear_area(c, 0, window_, 0, 0, 0, 0);
  // The heading band and the frame, in the accent colour.
  setColors(frame_, background_);
  const xcb_rectangle_t band = {0, 0, w, static_cast<uint16_t>(headingHeight)};
  xcb_poly_fill_rectangle(c, window_, gc_, 1, &band);
  const xcb_rectangle_t frame = {1, 1, static_cast<uint16_t>(std::max(width_ - frameWidth, 1)),
                                 static_cast<uint16_t>(std::max(height_ - frameWidth, 1))};
  xcb_poly_rectangle(c, window_, gc_, 1, &frame);

  // The first line on the band in white, the others below it.
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (i == 0) {
      setColors(screen_->white_pixel, frame_);
      text(margin, (headingHeight - 13) / 2 + baseline, lines_[0]);
      setColors(text_, background_);
      continue;
    }
    text(margin, headingHeight + margin + static_cast<int>(i - 1) * lineHeight + baseline,
         lines_[i]);
  }
}

}  // namespace sf::demo
