/*
 * Reads the server in two steps, since the windows to ask about are known only from the root's
 * replies. In each step the requests are sent first, one round trip waits for them, and their
 * cookies are then exchanged for replies. The vectors named_, cookies_ and windows_ run in
 * parallel, and window() finds its index by a binary search in named_. If either step fails,
 * take() empties the snapshot.
 */
#include "platform/x11/snapshot.h"

#include <xcb/xcb_icccm.h>

#include <algorithm>

#include "platform/x11/monitors.h"
#include "platform/x11/properties.h"

namespace sf::platform::x11 {

namespace {

// Adds the windows a root property lists to `named`.
void addWindows(std::vector<xcb_window_t>& named, const xcb_get_property_reply_t* list) {
  // A missing reply or one of the wrong type yields no values, so it adds no window.
  const Values32 windows = values32(list, XCB_ATOM_WINDOW);
  for (std::size_t i = 0; i < windows.size(); ++i) {
    named.push_back(windows[i]);
  }
}

}  // namespace

bool Snapshot::take(Connection& connection) {
  // The reading steps append to the vectors, so what an earlier look left must go first.
  clear();
  atoms_ = &connection.atoms();
  // The order matters: readWindows takes its windows from the replies readRoot stored. A failure
  // there can leave named_ filled and windows_ empty, and clearing keeps window() from indexing
  // into that.
  if (!readRoot(connection) || !readWindows(connection)) {
    clear();
    return false;
  }
  return true;
}

void Snapshot::clear() {
  // atoms() dereferences this pointer, so it may be called only after a take() that succeeded and
  // before the next clear().
  atoms_ = nullptr;
  clientList_.reset();
  stackingList_.reset();
  activeWindow_.reset();
  currentDesktop_.reset();
  workAreas_.reset();
  rootGeometry_.reset();
  monitors_.clear();
  named_.clear();
  cookies_.clear();
  windows_.clear();
}

const WindowReplies* Snapshot::window(xcb_window_t window) const {
  // With 5, 9 and 12 named, 9 is found at index 1, while 10 stops at 12 and yields nothing.
  const auto at = std::lower_bound(named_.begin(), named_.end(), window);
  if (at == named_.end() || *at != window) {
    return nullptr;
  }
  return &windows_[static_cast<std::size_t>(at - named_.begin())];
}

bool Snapshot::readRoot(Connection& connection) {
  xcb_connection_t* c = connection.get();
  const xcb_window_t root = connection.root();
  const auto& atoms = connection.atoms();
  const auto clientList =
      requestProperty(c, root, atoms._NET_CLIENT_LIST, XCB_ATOM_WINDOW, maxListedWindows);
  const auto stackingList =
      requestProperty(c, root, atoms._NET_CLIENT_LIST_STACKING, XCB_ATOM_WINDOW, maxListedWindows);
  const auto activeWindow = requestProperty(c, root, atoms._NET_ACTIVE_WINDOW, XCB_ATOM_WINDOW, 1);
  const auto currentDesktop =
      requestProperty(c, root, atoms._NET_CURRENT_DESKTOP, XCB_ATOM_CARDINAL, 1);
  const auto workAreas = requestProperty(c, root, atoms._NET_WORKAREA, XCB_ATOM_CARDINAL);
  const auto rootGeometry = xcb_get_geometry(c, root);
  MonitorsRequest monitors(connection);
  // Every request is sent before this wait; fetching a reply earlier would block and cost a round
  // trip of its own.
  if (!connection.roundTrip()) {
    return false;
  }
  // With a null error pointer xcb discards the error, so a refused request leaves just a null
  // reply.
  clientList_ = takeReply(xcb_get_property_reply(c, clientList, nullptr));
  stackingList_ = takeReply(xcb_get_property_reply(c, stackingList, nullptr));
  activeWindow_ = takeReply(xcb_get_property_reply(c, activeWindow, nullptr));
  currentDesktop_ = takeReply(xcb_get_property_reply(c, currentDesktop, nullptr));
  workAreas_ = takeReply(xcb_get_property_reply(c, workAreas, nullptr));
  rootGeometry_ = takeReply(xcb_get_geometry_reply(c, rootGeometry, nullptr));
  monitors_ = monitors.monitors();
  return true;
}

bool Snapshot::readWindows(Connection& connection) {
  // The windows of the two lists are mostly the same ones: each is asked about once.
  addWindows(named_, clientList_.get());
  addWindows(named_, stackingList_.get());
  addWindows(named_, activeWindow_.get());
  // Sorting brings equal ids together, as unique needs, and gives the order window() searches in:
  // 7, 3, then 3, 7, then 3 become 3, 7.
  std::sort(named_.begin(), named_.end());
  named_.erase(std::unique(named_.begin(), named_.end()), named_.end());
  // None names no window.
  if (!named_.empty() && named_.front() == XCB_NONE) {
    // XCB_NONE is 0, so after the sort it can only stand first, and after unique only once.
    named_.erase(named_.begin());
  }

  xcb_connection_t* c = connection.get();
  const xcb_window_t root = connection.root();
  const auto& atoms = connection.atoms();
  cookies_.reserve(named_.size());
  for (const xcb_window_t window : named_) {
    // The order must match the members of WindowCookies: several share one cookie type, so a swap
    // would still compile. The origin is asked by translating 0, 0 to the root, because the
    // geometry is relative to the parent, which may be a frame.
    cookies_.push_back({
        xcb_icccm_get_wm_class(c, window),
        requestProperty(c, window, atoms._NET_WM_PID, XCB_ATOM_CARDINAL, 1),
        xcb_get_window_attributes(c, window),
        xcb_get_geometry(c, window),
        xcb_translate_coordinates(c, window, root, 0, 0),
        requestProperty(c, window, atoms._NET_WM_WINDOW_TYPE, XCB_ATOM_ATOM, 64),
        requestProperty(c, window, atoms._NET_WM_STATE, XCB_ATOM_ATOM, 64),
        requestProperty(c, window, atoms._NET_FRAME_EXTENTS, XCB_ATOM_CARDINAL, 4),
    });
  }
  if (named_.empty()) {
    return true;  // nothing was asked: nothing to wait for
  }
  if (!connection.roundTrip()) {
    return false;
  }
  windows_.reserve(named_.size());
  for (std::size_t i = 0; i < named_.size(); ++i) {
    const WindowCookies& r = cookies_[i];
    // A window destroyed since the lists were read still gets an entry, with null replies, so that
    // the indexes stay in step with named_.
    windows_.push_back({
        named_[i],
        takeReply(xcb_get_property_reply(c, r.wmClass, nullptr)),
        takeReply(xcb_get_property_reply(c, r.pid, nullptr)),
        takeReply(xcb_get_window_attributes_reply(c, r.attributes, nullptr)),
        takeReply(xcb_get_geometry_reply(c, r.geometry, nullptr)),
        takeReply(xcb_translate_coordinates_reply(c, r.origin, nullptr)),
        takeReply(xcb_get_property_reply(c, r.type, nullptr)),
        takeReply(xcb_get_property_reply(c, r.state, nullptr)),
        takeReply(xcb_get_property_reply(c, r.extents, nullptr)),
    });
  }
  return true;
}

}  // namespace sf::platform::x11
