#pragma once

// One look at the desktop: what the follower's questions need, read afresh from the X server
// in batches, and the little that is kept between looks.

#include <xcb/xcb.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/rect.h"
#include "platform/services.h"
#include "platform/x11/properties/property_decoders.h"

namespace sf::platform::x11 {

class Connection;

using WindowIds = std::vector<xcb_window_t>;

// What is kept of a listed id for as long as it stays listed: its WM_CLASS class and its
// _NET_WM_PID (each nothing when absent, unusable, or the id is no window).
struct Listing {
  std::optional<std::string> className;
  std::optional<std::uint32_t> pid;
  friend bool operator==(const Listing&, const Listing&) = default;
};

// What the window list holds of a window read whole.
struct WindowDetails {
  bool mapped = false;    // its own map state
  bool viewable = false;  // it and every window around it mapped
  // The area inside its border, in root coordinates.
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t border = 0;
  std::optional<std::int16_t> typeLayer{0};  // nothing: a desktop window
  WindowState state;
  std::array<std::uint16_t, 4> extents{0, 0, 0, 0};  // left, right, top, bottom
};

// A complete look at the desktop.
struct DesktopRead {
  // The root's lists, each window once in the order listed (the client list oldest first, the
  // stacking list bottom to top); empty when absent or not a list of windows. Shared with the
  // looks after this one while they read the same.
  std::shared_ptr<const WindowIds> clientList = std::make_shared<const WindowIds>();
  std::shared_ptr<const WindowIds> stackingList = std::make_shared<const WindowIds>();
  // The client list is longer than what is kept of it (its start): the windows on top of the
  // stacking list then count among the clients too.
  bool clientListCut = false;
  std::optional<xcb_window_t> activeWindow;
  std::optional<xcb_window_t> windowManagerCheck;  // _NET_SUPPORTING_WM_CHECK
  std::optional<std::uint32_t> currentDesktop;
  std::vector<std::uint32_t> workAreas;  // _NET_WORKAREA's values
  std::optional<std::pair<std::uint32_t, std::uint32_t>> rootSize;
  std::vector<Rect> monitors;  // RandR's, root coordinates, the primary one first
  // The windows read whole (nothing for one found gone), and of them those in the stacking
  // list, top first.
  std::unordered_map<xcb_window_t, std::optional<WindowDetails>> details;
  WindowIds shown;
  bool everyWindow = false;  // every stacked window was read whole
  // The clients of the followed class: their class and pid are read again by the next look.
  WindowIds followedClients;
};

// A _NET_WM_PID that can name a process of this system: 0 and values beyond the signed range
// would make kill() address groups of processes.
std::optional<ProcessId> processId(std::optional<std::uint32_t> value);

// Takes looks at the desktop over one connection.
//
// A look reads, in one batch, the root's active window, current desktop, work areas and
// window-manager check, the RandR monitors and the root's size, the windows the last look read
// whole, and those of the root's lists that changed since they were last read: the reader
// selects the root's property changes, and only those, so the server says when a list changed
// (an event that comes with a batch's answer, for a list the batch did not read, has it read
// before the look ends). A list of 20,000 windows is 80 KB an answer, most of what a look would
// otherwise cost; an event is 32 bytes, and other clients' windows send none. When the lists name
// ids not read yet, or windows the decision needs that the batch did not read, further batches
// follow, as few as the decision needs: the WM_CLASS and _NET_WM_PID of the active window and of
// the clients up to the first one of the followed class, then whole the windows of the processes of
// that class and the active window (with `everyWindow`, every listed id and every stacked window).
// Once that is read, the ids still unread are read for a moment more, and the rest by the next
// looks.
//
// At most one batch is outstanding. A look whose batch is not answered within its wait ends
// without an answer, and the batch stays outstanding: the next looks send nothing until the
// server answered it, so a stopped server never has more than one batch to read.
class DesktopReader {
 public:
  using Clock = std::chrono::steady_clock;

  explicit DesktopReader(Connection& connection);
  ~DesktopReader();
  DesktopReader(const DesktopReader&) = delete;
  DesktopReader& operator=(const DesktopReader&) = delete;

  enum class Outcome : std::uint8_t {
    complete,    // `read` holds the new look
    unanswered,  // the server did not answer in time
    // No window manager lists the windows now (one is being replaced, or went): a window the
    // last look took for the followed application's is still there, mapped, but no longer
    // listed, or the client list is gone or empty while the window-manager check changes hands.
    unlisted,
    broken,  // the connection failed
  };

  // `followed`: the class of the application asked about (empty: none); `last`: the last
  // complete look, if any. Waits at most lookWait for the server, or the reply deadline when
  // there is no last look to answer from or the server has just answered a batch late.
  Outcome look(std::string_view followed, bool everyWindow, const DesktopRead* last,
               DesktopRead& read);

  // True while a batch has been outstanding for longer than the reply deadline.
  bool late(Clock::time_point now) const;

  // What is known of a listed id; nothing for one not read yet.
  const Listing* listing(xcb_window_t id) const;

  // The processes owning the clients of this class, each once, in client-list order (then the
  // stacking list from its top, when the client list is cut). A client without a usable
  // _NET_WM_PID names no process.
  const std::vector<ProcessId>& owners(const DesktopRead& read, std::string_view className);

  // How long a look waits for the server when a last look can answer meanwhile: less than a
  // tick, so that a late server never holds the main loop for long.
  static constexpr std::chrono::milliseconds lookWait{250};

 private:
  struct Batch;
  struct Memo;
  // What a look's decisions take from the lists and the listings.
  struct Derived {
    std::vector<ProcessId> owners;  // of the followed class (see owners())
    WindowIds followedClients;      // the clients of that class, with a pid or without
    // The ids whose class and pid the decision waits for: the active window and the clients
    // up to the first of the followed class with a pid (with `everyWindow`: all unread).
    WindowIds needed;
    WindowIds wanted;  // the stacked windows to read whole, top first
    WindowIds unread;  // every listed id not read yet
  };

  bool send(Batch& batch);
  Outcome settle(Batch& batch, Clock::time_point deadline, DesktopRead& read);
  void take(Batch& batch, DesktopRead& read);
  void addRootReads(Batch& batch);
  // `list`: the client list (0) or the stacking list (1).
  void addListRead(Batch& batch, std::uint8_t list);
  xcb_atom_t listAtom(std::uint8_t list) const;
  // Takes the events that came (only the root's property changes are selected) and notes which
  // of the root's lists changed; `readSocket`: reads what waits in the socket first.
  void takeEvents(bool readSocket);
  bool addListingRead(Batch& batch, xcb_window_t id);
  bool addDetailRead(Batch& batch, xcb_window_t id);
  const Derived& derive(const DesktopRead& read, std::string_view followed, bool everyWindow);
  bool unlisted(const DesktopRead& read, const DesktopRead& last, std::string_view followed);
  void forgetUnlisted(const DesktopRead& read);
  void setListing(xcb_window_t id, Listing listing);

  Connection& connection_;
  std::unique_ptr<Batch> outstanding_;
  std::unordered_map<xcb_window_t, Listing> listings_;
  std::uint64_t listingsChanged_ = 0;  // counts the changes of listings_
  std::optional<std::uint32_t> stackingTailFrom_;
  // The client list, then the stacking list: the server said it changed since it was last
  // asked for (so far: never asked for).
  std::array<bool, 2> listChanged_{true, true};
  bool hearsRootChanges_ = false;  // the root's property changes are selected
  bool lookedOnce_ = false;        // a look completed
  std::optional<Clock::time_point> unlistedSince_;
  std::unique_ptr<Memo> memo_;
};

}  // namespace sf::platform::x11
