#pragma once

// The desktop as the follower asks about it, kept up to date from the X server's events: the
// root's EWMH properties, its size, the RandR monitors, and for every client window its
// properties and the placement of it and of each window around it (a window manager's frames)
// up to the root.

#include <xcb/xproto.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/rect.h"
#include "platform/x11/model_changes.h"

namespace sf::platform::x11 {

class Connection;

// What the desktop knows about one client window (one named by the root's lists or its
// active window).
struct ClientWindow {
  std::optional<std::string> className;  // WM_CLASS's second string
  std::optional<std::uint32_t> pid;      // _NET_WM_PID
  // The layer that _NET_WM_WINDOW_TYPE gives (the first type known here decides); nothing for
  // a desktop window.
  std::optional<std::int16_t> typeLayer{0};
  bool hidden = false;  // _NET_WM_STATE_HIDDEN
  bool above = false;   // _NET_WM_STATE_ABOVE
  // _NET_FRAME_EXTENTS: left, right, top, bottom; zeros when absent or unusable (one beyond
  // 32767 is, so 16 bits hold them).
  std::array<std::uint16_t, 4> extents{0, 0, 0, 0};

  friend bool operator==(const ClientWindow&, const ClientWindow&) = default;
};

// A client window on the root: its area inside the border in root coordinates, its border,
// and whether it and every window around it are mapped.
struct RootGeometry {
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t border = 0;
  bool viewable = false;

  friend bool operator==(const RootGeometry&, const RootGeometry&) = default;
};

class DesktopModel {
 public:
  DesktopModel();
  ~DesktopModel();
  DesktopModel(const DesktopModel&) = delete;
  DesktopModel& operator=(const DesktopModel&) = delete;

  // What start() reads before it returns.
  enum class FirstRead : std::uint8_t {
    whole,  // every window
    // On a crowded desktop, what the answers about the followed application (see follow())
    // need, sooner; the rest over the next updates. Until its whole read a client is absent
    // from the model, as a window not yet read always is.
    followedFirst,
  };

  // Selects the root's events and reads the desktop. False when the connection broke or the
  // server did not answer in time.
  bool start(Connection& connection, std::chrono::steady_clock::time_point now,
             FirstRead first = FirstRead::whole);

  // Applies the events that have arrived and reads what they made stale; with nothing new,
  // sends no request and waits for nothing. False when the connection broke or a read timed
  // out; the model is then unusable.
  bool update(std::chrono::steady_clock::time_point now);

  // True once the first read has read every window whole, with what the first slice reads again
  // after the root's selection (FirstRead::followedFirst): at once for a whole first read.
  bool firstReadDone() const;

  // The application whose windows the safety net reads again (the one last asked about).
  void follow(std::string_view className);

  // The root's lists, each window once in the order listed; empty when absent or not a list
  // of windows.
  const std::vector<xcb_window_t>& clientList() const;
  const std::vector<xcb_window_t>& stackingList() const;
  // True when the client list is longer than what is kept of it (its start): the windows on
  // top of the stacking list then count among the clients too.
  bool clientListCut() const;
  std::optional<xcb_window_t> activeWindow() const;
  std::optional<std::uint32_t> currentDesktop() const;
  // _NET_WORKAREA's values; empty when absent or not CARDINALs.
  const std::vector<std::uint32_t>& workAreas() const;
  // The root window's size; nothing when it could not be read.
  std::optional<std::pair<std::uint32_t, std::uint32_t>> rootSize() const;
  // The RandR monitors in root coordinates, the primary one first; empty without RandR 1.5.
  const std::vector<Rect>& monitors() const;

  // A client window named by the lists or the active window; nothing for one that is gone
  // or was never a window.
  const ClientWindow* client(xcb_window_t window) const;
  // Where a client window is on the root; nothing when the model does not know it whole.
  std::optional<RootGeometry> rootGeometry(xcb_window_t window) const;
  // Calls `visit` for a known window and then for each known window it lies in, up to the
  // root's child.
  void forEachWindowAround(xcb_window_t window,
                           const std::function<void(xcb_window_t)>& visit) const;

  // What changed, by kind: readers keep what they built and build again only what changed.
  const ModelChanges& changes() const;

 private:
  struct Parts;
  bool startReading(Connection& connection, std::chrono::steady_clock::time_point now,
                    FirstRead first);
  bool runBatches(std::optional<std::chrono::steady_clock::time_point> deferredUntil = {});
  bool pending() const;

  std::unique_ptr<Parts> parts_;
};

}  // namespace sf::platform::x11
