#pragma once

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <chrono>
#include <vector>

#include "platform/rect.h"
#include "platform/x11/connection.h"
#include "platform/x11/reply.h"

namespace sf::platform::x11 {

// How long one look at the server answers the desktop's queries before the next query takes a
// new one. The follower asks all the queries of a tick within microseconds of each other, and
// its ticks come 300 ms apart: at 30 ms every query of a tick shares one look, while no tick,
// even one that comes late or runs slow, sees what the server said at the tick before.
inline constexpr std::chrono::milliseconds snapshotLifetime{30};

// What the server said about one window. A reply is missing when the window was gone.
struct WindowReplies {
  xcb_window_t window = XCB_NONE;
  Reply<xcb_get_property_reply_t> wmClass;
  Reply<xcb_get_property_reply_t> pid;
  Reply<xcb_get_window_attributes_reply_t> attributes;
  Reply<xcb_get_geometry_reply_t> geometry;
  Reply<xcb_translate_coordinates_reply_t> origin;  // the client area's corner on the root
  Reply<xcb_get_property_reply_t> type;
  Reply<xcb_get_property_reply_t> state;
  Reply<xcb_get_property_reply_t> extents;
};

// One look at the server, from which all the desktop's queries are answered: the root's EWMH
// properties, its geometry and the RandR monitors, then everything read about each window
// that the client list, the stacking list or the active window names. Taken in two batches,
// so two round trips whatever the number of windows.
class Snapshot {
 public:
  // Replaces what the snapshot held with what the server answers now. False when the
  // connection broke or timed out; the snapshot is then empty. What the snapshot holds is
  // valid while the connection is.
  bool take(Connection& connection);

  // Drops every reply, keeping the memory of the lists for the next look.
  void clear();

  const xcb_ewmh_connection_t& atoms() const { return *atoms_; }

  // The root's properties; a reply is missing when the server did not give it.
  const xcb_get_property_reply_t* clientList() const { return clientList_.get(); }
  const xcb_get_property_reply_t* stackingList() const { return stackingList_.get(); }
  const xcb_get_property_reply_t* activeWindow() const { return activeWindow_.get(); }
  const xcb_get_property_reply_t* currentDesktop() const { return currentDesktop_.get(); }
  const xcb_get_property_reply_t* workAreas() const { return workAreas_.get(); }
  const xcb_get_geometry_reply_t* rootGeometry() const { return rootGeometry_.get(); }

  // The RandR monitors in root coordinates, the primary one first; empty without RandR 1.5.
  const std::vector<Rect>& monitors() const { return monitors_; }

  // The replies about a window named by the lists or the active window; nothing for any
  // other window.
  const WindowReplies* window(xcb_window_t window) const;

 private:
  struct WindowCookies {
    xcb_get_property_cookie_t wmClass;
    xcb_get_property_cookie_t pid;
    xcb_get_window_attributes_cookie_t attributes;
    xcb_get_geometry_cookie_t geometry;
    xcb_translate_coordinates_cookie_t origin;
    xcb_get_property_cookie_t type;
    xcb_get_property_cookie_t state;
    xcb_get_property_cookie_t extents;
  };

  bool readRoot(Connection& connection);
  bool readWindows(Connection& connection);

  const xcb_ewmh_connection_t* atoms_ = nullptr;
  Reply<xcb_get_property_reply_t> clientList_;
  Reply<xcb_get_property_reply_t> stackingList_;
  Reply<xcb_get_property_reply_t> activeWindow_;
  Reply<xcb_get_property_reply_t> currentDesktop_;
  Reply<xcb_get_property_reply_t> workAreas_;
  Reply<xcb_get_geometry_reply_t> rootGeometry_;
  std::vector<Rect> monitors_;
  std::vector<xcb_window_t> named_;     // the windows asked about, sorted, each once
  std::vector<WindowCookies> cookies_;  // one per named window
  std::vector<WindowReplies> windows_;  // one per named window, in the same order
};

}  // namespace sf::platform::x11
