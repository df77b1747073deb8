#pragma once

// A plain X client for tests: reads and writes properties, makes windows, and asks the window
// manager to activate, minimise, move or close windows the way pagers and wmctrl do (EWMH
// client messages to the root). Every call waits for the server, so its effect has happened
// (on the server; the window manager reacts afterwards).

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rect.h"

namespace sf::test {

class XClient {
 public:
  explicit XClient(const std::string& display);  // throws std::runtime_error when it cannot
  ~XClient();
  XClient(const XClient&) = delete;
  XClient& operator=(const XClient&) = delete;

  xcb_connection_t* get() const { return connection_; }
  xcb_window_t root() const { return root_; }
  xcb_atom_t atom(std::string_view name);

  // A top-level input-output window, mapped, with nothing set on it.
  xcb_window_t createWindow(const Rect& geometry);
  void destroyWindow(xcb_window_t window);

  // Property writes with the type named (WINDOW, CARDINAL, ATOM, STRING, ...).
  void setProperty32(xcb_window_t window, std::string_view name, std::string_view type,
                     const std::vector<std::uint32_t>& values);
  void setProperty(xcb_window_t window, std::string_view name, std::string_view type,
                   std::uint8_t format, std::string_view bytes);
  void deleteProperty(xcb_window_t window, std::string_view name);
  // The values of a 32-bit property of any type; empty when it is absent.
  std::vector<std::uint32_t> property32(xcb_window_t window, std::string_view name);

  // True when the window and all its ancestors are mapped.
  bool viewable(xcb_window_t window);

  // The outer frame of a window as drawn on screen: its ancestor that is a child of the root
  // (the window manager's frame, or the window itself), border included, in root coordinates.
  std::optional<Rect> outerFrame(xcb_window_t window);

  // True when the window is the active one and above every other in the stacking order but
  // `ignored` (a top bar, say).
  bool activeOnTop(xcb_window_t window, xcb_window_t ignored = XCB_NONE);

  // Requests to the window manager.
  void activate(xcb_window_t window);
  void minimise(xcb_window_t window);
  void close(xcb_window_t window);
  void moveFrame(xcb_window_t window, int x, int y);  // outer frame's top-left corner
  // Asks for the _NET_FRAME_EXTENTS the window manager would give a window it has not taken
  // on yet; it sets them on the window.
  void requestFrameExtents(xcb_window_t window);
  // Moves and resizes a managed window so that its outer frame becomes `frame`: the client
  // size is the frame's less the window manager's _NET_FRAME_EXTENTS.
  void moveResizeFrame(xcb_window_t window, const Rect& frame);

  // Waits until the server has handled every request sent so far.
  void sync();

  // Waits until none of the windows is in the root's _NET_CLIENT_LIST, which the window
  // manager updates last when it lets go of a window. True then, and when the server is gone;
  // false when it still lists one at the deadline or did not answer by then. Unlike the
  // calls above, this one never waits past its deadline, even for a server that stopped.
  bool waitUntilUnlisted(const std::vector<xcb_window_t>& windows,
                         std::chrono::milliseconds timeout);

 private:
  // The reply to the request with this sequence number, or nothing when the server answered
  // with an error, the connection is broken, or the deadline passed.
  void* replyBefore(unsigned int sequence, std::chrono::steady_clock::time_point deadline);
  void sendToRoot(xcb_window_t window, std::string_view message,
                  const std::vector<std::uint32_t>& data);

  xcb_connection_t* connection_;
  xcb_window_t root_ = XCB_NONE;
};

}  // namespace sf::test
