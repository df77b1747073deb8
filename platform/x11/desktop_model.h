#pragma once

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/rect.h"
#include "platform/x11/connection.h"
#include "platform/x11/model_changes.h"
#include "platform/x11/read_counter.h"

namespace sf::platform::x11 {

// How often the model reads again, whatever the events said, the root's properties, the
// monitors and the windows of the application the desktop was last asked about: an event
// that was missed would otherwise leave the model wrong for good.
inline constexpr std::chrono::seconds safetyNetInterval{5};

// Updates that come at most this far apart are taken for ticks: a safety-net read with
// nothing else to read is then sent by one update and its replies taken by the next, when the
// server has long written them, so that it costs no wait and no wake-up of its own.
inline constexpr std::chrono::seconds tickingUpdates{1};

// The most windows taken from one of the root's client lists. A longer list is cut at its
// start: the stacking list runs bottom to top, so what is kept are the front-most windows;
// the client list runs from the oldest window to the newest.
inline constexpr std::uint32_t maxListedWindows = 65536;

// The longest property read whole (WM_CLASS, _NET_WM_STATE, _NET_WM_WINDOW_TYPE): a bound on
// what another client can make this process allocate. Beyond it a property is read as far as
// the bound.
inline constexpr std::uint32_t maxPropertyBytes = 1 << 20;

// The longest WM_CLASS class kept. Bundle identifiers are far shorter; a longer class names
// no application.
inline constexpr std::size_t maxClassBytes = 4096;

// The most windows whose properties are asked for in one batch: the first read of a crowded
// desktop holds the replies of one batch at a time, not of every window.
inline constexpr std::size_t windowsPerBatch = 128;

// A first read of the followed application's windows first (FirstRead::followedFirst) reads a
// desktop of up to this many clients whole all the same: at about 40 µs a client (Xvfb and
// openbox, the window and its frame) that takes less than a tick.
inline constexpr std::size_t crowdedDesktop = 8192;

// How the windows put off by a first read of the followed application's windows (see
// DesktopModel::FirstRead) are read: in slices of at most this long, no more often than every
// slicePeriod, so that the updates in between answer at once.
inline constexpr std::chrono::milliseconds laterSlice{100};
inline constexpr std::chrono::milliseconds slicePeriod{250};

// What the desktop knows about one client window (one named by the root's lists or its
// active window), kept up to date from the server's events.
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

// The desktop as the follower asks about it: the root's EWMH properties, its size, the RandR
// monitors, and for every client window its properties and the placement of it and of each
// window around it (the window manager's frames), up to the root.
//
// Every window is selected for the events that change what is kept of it in the same batch
// that reads it, so no change between the read and the selection is lost; each event makes the
// model read again only what it changed (a property), or changes the model by itself (a
// window moved, mapped, reparented, destroyed). An event older than the read it would change
// is passed over: sequence numbers order them. (A first read of the followed application's
// windows first selects later: see FirstRead.)
class DesktopModel {
 public:
  DesktopModel();
  ~DesktopModel();
  DesktopModel(const DesktopModel&) = delete;
  DesktopModel& operator=(const DesktopModel&) = delete;

  // What start() reads before it returns.
  enum class FirstRead : std::uint8_t {
    // Every window.
    whole,
    // On a crowded desktop, what the answers about the followed application need (see
    // follow()), sooner: every client's WM_CLASS and _NET_WM_PID, then whole the clients of
    // that class, the other clients of their processes and the active window; a desktop of a
    // few thousand clients is read whole. The root is selected last, without waiting: on a
    // crowded desktop the server answers that only once it has gone over every window there
    // is (a tenth of a second among 20000 framed windows). The rest comes with the updates
    // that follow, in slices (laterSlice): first the root and the windows read so far again,
    // then the other clients whole, each with its selection. Until its whole read a client is
    // absent from the model, as a window not yet read always is; one that comes to matter
    // meanwhile (made active, or of a process that opens a window of the followed class) is
    // read whole by the next update. A change before a selection is not lost: the read after
    // the selection has it.
    followedFirst,
  };

  // Selects the root's events and reads the desktop; the safety net's interval runs from
  // `now`. False when the connection broke or the server did not answer in time.
  bool start(Connection& connection, std::chrono::steady_clock::time_point now,
             FirstRead first = FirstRead::whole);

  // Applies the events that have arrived and reads what they made stale; with nothing new,
  // sends no request and waits for nothing. False when the connection broke or a read timed
  // out; the model is then unusable.
  bool update(std::chrono::steady_clock::time_point now);

  // True once the first read has read every window whole, with what the first slice reads again
  // after the root's selection (FirstRead::followedFirst): at once for a whole first read.
  bool firstReadDone() const { return firstReadDone_; }

  // The application whose windows the safety net reads again (the one last asked about).
  void follow(std::string_view className);

  const xcb_ewmh_connection_t& atoms() const { return connection_->atoms(); }

  // The root's lists, each window once in the order listed; empty when absent or not a list
  // of windows.
  const std::vector<xcb_window_t>& clientList() const { return clientList_.windows; }
  const std::vector<xcb_window_t>& stackingList() const { return stackingList_.windows; }
  std::optional<xcb_window_t> activeWindow() const { return activeWindow_; }
  std::optional<std::uint32_t> currentDesktop() const { return currentDesktop_; }
  // _NET_WORKAREA's values; empty when absent or not CARDINALs.
  const std::vector<std::uint32_t>& workAreas() const { return workAreas_; }
  // The root window's size; nothing when it could not be read.
  std::optional<std::pair<std::uint32_t, std::uint32_t>> rootSize() const { return rootSize_; }
  // The RandR monitors in root coordinates, the primary one first; empty without RandR 1.5.
  const std::vector<Rect>& monitors() const { return monitors_; }

  // A client window named by the lists or the active window; nothing for one that is gone
  // or was never a window.
  const ClientWindow* client(xcb_window_t window) const;
  // The window a known window is inside; nothing for the root's children and unknown windows.
  std::optional<xcb_window_t> parent(xcb_window_t window) const;
  // Where a client window is on the root; nothing when the model does not know it whole.
  std::optional<RootGeometry> rootGeometry(xcb_window_t window) const;

  // The known clients, for comparing models.
  std::vector<xcb_window_t> clients() const;

  // What changed, by kind: readers keep what they built and build again only what changed.
  const ModelChanges& changes() const { return changes_; }

 private:
  enum class Property : std::uint8_t { wmClass, pid, type, state, extents, count };
  enum class RootProperty : std::uint8_t {
    clientList,
    stackingList,
    activeWindow,
    currentDesktop,
    workAreas,
    count
  };
  static constexpr std::size_t propertyCount = static_cast<std::size_t>(Property::count);
  static constexpr std::size_t rootPropertyCount = static_cast<std::size_t>(RootProperty::count);

  // What the model keeps of a client beyond its placement.
  struct ClientState {
    ClientWindow properties;
    std::array<std::uint32_t, propertyCount> readAt{};  // sequence of each property's read
    std::array<bool, propertyCount> stale{};            // to be read again
    std::array<bool, propertyCount> whole{};            // to be read whole (it was long)
    ReadReason propertyReason = ReadReason::firstRead;  // why the stale ones are (for the counts)
  };
  static constexpr std::uint32_t noClient = UINT32_MAX;

  // A window the model keeps: a client, or a window around one. A crowded desktop has one around
  // each client (the window manager's frame), so it is kept small (28 bytes): what only a client
  // has is kept apart (clientStates_).
  struct Window {
    Placement placement;
    std::uint32_t placedAt = 0;       // sequence of the read the placement came from
    std::uint32_t client = noClient;  // its place in clientStates_, while it is a client
    bool placementKnown : 1 = false;
    bool selected : 1 = false;   // selected for its own structure events
    bool readAgain : 1 = false;  // the whole window to be read again (new, or the safety net)
    bool later : 1 = false;      // its whole read put off by the first read (in later_)
    ReadReason readReason = ReadReason::firstRead;  // why it is to be read (for the counts)

    bool isClient() const { return client != noClient; }
  };

  struct WindowList {
    std::vector<xcb_window_t> windows;
    std::optional<std::uint32_t> tailFrom;  // a long list's tail still to be read
  };

  struct Batch;

  // Reads what is stale; windows put off are taken too until `laterUntil`, if given.
  bool runBatches(std::optional<std::chrono::steady_clock::time_point> laterUntil = {});
  // Sends what is stale in one batch, left for the next update to take.
  bool sendNetRead();
  bool takeNetRead();
  // True when something is to be read or sent.
  bool pending() const;
  bool startReading(std::chrono::steady_clock::time_point now, FirstRead first);
  // Counts the first read as done once nothing it put off is left.
  void noteFirstReadDone();
  void selectRoot();
  // Marks the root's properties, its size and the monitors to be read again.
  void rootStale(ReadReason why);
  // Why what changed is read: a change during start() is part of the first read.
  ReadReason changeReason() const;
  void takeLater();
  void readFollowedNow();
  void drainEvents();
  void handleEvent(const xcb_generic_event_t& event);
  void handlePropertyNotify(const xcb_property_notify_event_t& event);
  void handleConfigure(xcb_window_t window, std::uint32_t sequence, const Placement& placement);
  void handleDestroy(xcb_window_t window, std::uint32_t sequence);
  void handleMapping(xcb_window_t window, std::uint32_t sequence, bool mapped);
  void handleReparent(const xcb_reparent_notify_event_t& event);

  // The type a client property is read as.
  static xcb_atom_t typeOf(Property property);
  // Asks for one property of a client (whole when it was long), dated by its sequence.
  void readProperty(Batch& batch, xcb_window_t id, Window& w, Property property);
  void addRequests(Batch& batch);
  void takeReplies(Batch& batch);
  void applyRootProperty(RootProperty property, const xcb_get_property_reply_t* reply, bool tail);
  void applyProperty(xcb_window_t window, ClientState& c, Property property,
                     xcb_atom_t expectedType, const xcb_get_property_reply_t* reply, bool whole);
  void listsChanged();
  void collectUnused();
  void forget(xcb_window_t window);

  Window* find(xcb_window_t window);
  const Window* find(xcb_window_t window) const;
  // What a client has beyond its placement; `w` must be a client.
  ClientState& state(const Window& w) { return clientStates_[w.client]; }
  const ClientState& state(const Window& w) const { return clientStates_[w.client]; }
  // Makes a window a client, with nothing known of it yet, or no longer one.
  void makeClient(Window& w);
  void unmakeClient(Window& w);
  bool isRoot(xcb_window_t window) const { return window == connection_->root(); }
  // A client of the followed class.
  bool isFollowed(xcb_window_t window) const;

  Connection* connection_ = nullptr;
  std::optional<std::uint8_t> randrFirstEvent_;

  WindowList clientList_;
  WindowList stackingList_;
  std::optional<xcb_window_t> activeWindow_;
  std::optional<std::uint32_t> currentDesktop_;
  std::vector<std::uint32_t> workAreas_;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> rootSize_;
  std::vector<Rect> monitors_;

  std::array<std::uint32_t, rootPropertyCount> rootReadAt_{};
  std::array<bool, rootPropertyCount> rootStale_{};
  bool monitorsStale_ = false;
  bool rootSizeStale_ = false;
  std::array<ReadReason, rootPropertyCount> rootReason_{};
  ReadReason screenReason_ = ReadReason::firstRead;  // of the monitors and the root's size

  std::unordered_map<xcb_window_t, Window> windows_;
  // The clients' states, at places that stay while it grows; those of windows that are no
  // longer clients are free for the next.
  std::deque<ClientState> clientStates_;
  std::vector<std::uint32_t> freeClientStates_;
  bool structureChanged_ = false;       // windows came or went: look for ones no longer needed
  std::vector<xcb_window_t> toRead_;    // windows to select and read (readAgain)
  std::vector<xcb_window_t> toReread_;  // clients with stale properties
  bool looking_ = false;                // the first read takes every client's class and pid
  bool rereadAfterSelect_ = false;      // the first slice reads again what was read before
  bool starting_ = false;               // in start()
  bool firstReadDone_ = false;
  std::vector<xcb_window_t> toLook_;  // clients whose class and pid to take (readAgain)
  std::vector<xcb_window_t> later_;   // clients whose whole read was put off (later)
  bool followedChanged_ = false;      // a window may have come to matter: see readFollowedNow
  std::chrono::steady_clock::time_point lastSlice_;
  bool unflushed_ = false;    // requests without replies not yet sent
  bool listsDiffer_ = false;  // a list or the active window read differs from before
  bool forgotten_ = false;    // a window was forgotten since the lists were compared

  std::string followed_;
  // The clients seen with the followed class, for the safety net; each checked again there, as
  // a window may have changed its class or gone since.
  std::vector<xcb_window_t> followedWindows_;
  std::chrono::steady_clock::time_point lastSafetyNet_;
  std::chrono::steady_clock::time_point lastUpdate_;
  // The safety net's read sent by the last update, taken by the next before any event.
  std::unique_ptr<Batch> netRead_;
  ModelChanges changes_;
};

}  // namespace sf::platform::x11
