#pragma once

// Internal to the desktop model: what it keeps of the desktop, shared by the parts that keep it
// up to date (the requests and their replies, the event handlers, window membership, the first
// read and the safety net).

#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/rect.h"
#include "platform/x11/connection.h"
#include "platform/x11/desktop_model.h"
#include "platform/x11/model_changes.h"
#include "platform/x11/properties/property_table.h"
#include "platform/x11/read_counter.h"

namespace sf::platform::x11 {

// Where a window is and whether it is mapped, as its parent sees it; in the protocol's own
// types (INT16 and CARD16), as the model keeps one for every window it knows.
struct Placement {
  xcb_window_t parent = XCB_NONE;
  std::int16_t x = 0;  // the outer corner (border included), from the parent's inner corner
  std::int16_t y = 0;
  std::uint16_t width = 0;  // inside the border
  std::uint16_t height = 0;
  std::uint16_t border = 0;
  bool mapped = false;

  friend bool operator==(const Placement&, const Placement&) = default;
};

// What the model keeps of a client beyond its placement.
struct ClientState {
  ClientWindow properties;
  std::array<std::uint32_t, clientPropertyCount> readAt{};  // sequence of each property's read
  std::array<bool, clientPropertyCount> stale{};            // to be read again
  std::array<bool, clientPropertyCount> fullLength{};       // to be read at full length
  ReadReason propertyReason = ReadReason::firstRead;        // why the stale ones are (counted)
};

// A window the model keeps: a client (named by the root's lists or its active window), or a
// window around one (a window manager's frame), up to the root. A crowded desktop has a frame
// around each client, so a window is kept small (28 bytes): what only a client has is kept
// apart (ModelState::clientStates).
struct TrackedWindow {
  static constexpr std::uint32_t noClient = UINT32_MAX;
  // The queues a window waits in (see WindowQueue), one bit each.
  enum Queue : std::uint8_t {
    toRead = 1,    // to be selected and read whole: new, or read again
    toReread = 2,  // a client with stale properties
    deferred = 4,  // a client whose whole read the first read put off
  };

  Placement placement;
  std::uint32_t placedAt = 0;       // sequence of the read the placement came from
  std::uint32_t client = noClient;  // its place in ModelState::clientStates, while a client
  bool placementKnown = false;
  bool selected = false;  // selected for its own structure events
  std::uint8_t queues = 0;
  ReadReason readReason = ReadReason::firstRead;  // why it is to be read (counted)

  bool isClient() const { return client != noClient; }
  bool waits(Queue queue) const { return (queues & queue) != 0; }
};

using WindowMap = std::unordered_map<xcb_window_t, TrackedWindow>;

// A client's own window is never this deep inside the windows around it.
inline constexpr int maxWindowDepth = 32;

// Windows waiting for one kind of work, the last queued first, each once while it waits: the
// window's own bit says that it waits, so one that went away, or whose work was done another
// way meanwhile, is passed over when its turn comes.
class WindowQueue {
 public:
  explicit WindowQueue(TrackedWindow::Queue queue) : queue_(queue) {}

  void push(xcb_window_t id, TrackedWindow& window) {
    if (!window.waits(queue_)) {
      window.queues |= queue_;
      ids_.push_back(id);
    }
  }
  // The next window still waiting, its bit cleared; nothing when none is left.
  std::optional<std::pair<xcb_window_t, TrackedWindow*>> pop(WindowMap& windows);
  // True when nothing is queued (a window that no longer waits may still be).
  bool empty() const { return ids_.empty(); }
  // The ids queued, some perhaps no longer waiting.
  const std::vector<xcb_window_t>& ids() const { return ids_; }
  // Gives the memory of a long queue back once it is empty.
  void releaseIfEmpty();
  // Moves every window of another queue of the same bit here, still waiting.
  void takeAll(WindowQueue& other);

 private:
  TrackedWindow::Queue queue_;
  std::vector<xcb_window_t> ids_;
};

// One of the root's two lists of clients.
struct WindowList {
  std::vector<xcb_window_t> windows;      // each once, in the list's order
  std::optional<std::uint32_t> tailFrom;  // a long stacking list's end still to be read
  bool cut = false;                       // longer than what is kept
};

struct ModelState {
  Connection* connection = nullptr;
  PropertyTable properties;
  std::optional<std::uint8_t> randrFirstEvent;

  // The root's properties, its size and the RandR monitors, and which are to be read again.
  WindowList clientList;
  WindowList stackingList;
  std::optional<xcb_window_t> activeWindow;
  std::optional<std::uint32_t> currentDesktop;
  std::vector<std::uint32_t> workAreas;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> rootSize;
  std::vector<Rect> monitors;
  std::array<std::uint32_t, rootPropertyCount> rootReadAt{};  // sequence of each one's read
  std::array<bool, rootPropertyCount> rootStale{};
  bool monitorsStale = false;
  bool rootSizeStale = false;
  // Why each is to be read (counted): the root's properties, then its size and monitors.
  std::array<ReadReason, rootPropertyCount> rootReason{};
  ReadReason screenReason = ReadReason::firstRead;

  WindowMap windows;
  // The clients' states, at places that stay while it grows; those of windows that are no
  // longer clients are free for the next.
  std::deque<ClientState> clientStates;
  std::vector<std::uint32_t> freeClientStates;
  WindowQueue toRead{TrackedWindow::toRead};
  WindowQueue toReread{TrackedWindow::toReread};
  bool starting = false;  // in the first read that start() makes

  // Window membership (see window_membership.h).
  bool structureChanged = false;  // windows came or went: look for ones no longer needed
  bool listsDiffer = false;       // a list or the active window read differs from before
  // Named clients whose read failed or whose window was destroyed (gone, or never windows):
  // each is read again only when its id is created again, not at every change of the lists,
  // so that ids of windows that do not exist cost one failed read, not one a list change.
  std::unordered_set<xcb_window_t> vanishedClients;
  bool unflushed = false;  // requests without replies not yet sent

  // The application last asked about.
  std::string followed;
  bool followedChanged = false;  // a window may have come to matter to it
  // The clients seen with the followed class, for the safety net; each checked again there, as
  // a window may have changed its class or gone since.
  std::vector<xcb_window_t> followedWindows;

  ModelChanges changes;

  TrackedWindow* find(xcb_window_t window);
  const TrackedWindow* find(xcb_window_t window) const;
  // What a client has beyond its placement; `window` must be a client.
  ClientState& state(const TrackedWindow& window) { return clientStates[window.client]; }
  const ClientState& state(const TrackedWindow& window) const {
    return clientStates[window.client];
  }
  // Makes a window a client, with nothing known of it yet, or no longer one.
  void makeClient(TrackedWindow& window);
  void unmakeClient(TrackedWindow& window);
  // Queues a window for its whole read, for this reason.
  void queueRead(xcb_window_t id, TrackedWindow& window, ReadReason why);
  // Why what changed is read: a change during start() is part of the first read.
  ReadReason changeReason() const {
    return starting ? ReadReason::firstRead : ReadReason::structure;
  }
  bool isRoot(xcb_window_t window) const { return window == connection->root(); }
  // A client of the followed class.
  bool isFollowed(xcb_window_t window) const;
  // The root's properties, its size and the monitors, all to be read again.
  void markRootStale(ReadReason why);
  bool rootPropertyStale() const;
};

// Walks from a window out through the windows around it as far as the model knows them: calls
// visit(id, window) for each, innermost first, until visit says false (then false), the
// window's parent is the root (then true), or a window is not known (false). A chain deeper
// than maxWindowDepth, or a loop in a model that is still catching up, gives false.
template <class Visit>
bool walkOut(const ModelState& model, xcb_window_t window, Visit&& visit) {
  xcb_window_t at = window;
  for (int depth = 0; depth < maxWindowDepth; ++depth) {
    const TrackedWindow* w = model.find(at);
    if (w == nullptr || !visit(at, *w)) {
      return false;
    }
    if (model.isRoot(w->placement.parent)) {
      return true;
    }
    at = w->placement.parent;
  }
  return false;
}

// True when sequence number a was given out before b (they wrap at 2^32).
inline bool before(std::uint32_t a, std::uint32_t b) {
  return static_cast<std::int32_t>(a - b) < 0;
}

}  // namespace sf::platform::x11
