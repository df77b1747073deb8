#include "platform/x11/desktop_model.h"

#include <xcb/randr.h>

#include <algorithm>
#include <deque>
#include <unordered_set>

#include "platform/x11/layers.h"
#include "platform/x11/monitors.h"
#include "platform/x11/properties.h"
#include "platform/x11/reply.h"

namespace sf::platform::x11 {

namespace {

constexpr std::uint32_t clientEvents =
    XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
constexpr std::uint32_t aroundEvents = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
constexpr std::uint32_t rootEvents = XCB_EVENT_MASK_PROPERTY_CHANGE |
                                     XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY |
                                     XCB_EVENT_MASK_STRUCTURE_NOTIFY;

// How many values of each property are asked for at first. A value that is longer is read
// again whole (up to maxPropertyBytes) in a later batch, a few at a time.
constexpr std::uint32_t firstClassValues = 2048;  // 8 KiB of WM_CLASS
constexpr std::uint32_t firstAtomValues = 64;     // atoms of _NET_WM_STATE, _NET_WM_WINDOW_TYPE
constexpr std::size_t wholeReadsPerBatch = 4;     // so at most 4 MiB of them at once
constexpr std::size_t propertyReadsPerBatch = 512;

// A window's own window is never this deep inside the windows around it; a deeper chain, or a
// loop in a model that is catching up, is taken as not known.
constexpr int maxDepth = 32;

// Batches outstanding at once: enough for the server to answer while the model takes the
// replies of one, few enough that their requests fit in the socket. libxcb waits for a socket
// that takes no more, and while it does it reads replies a few at a time as they come.
constexpr std::size_t batchesInFlight = 3;

// Batches one update may run: enough for two full reads of the longest lists, a bound on an
// update that a server keeps busy.
constexpr int maxBatchesPerUpdate = 2 * static_cast<int>(maxListedWindows / windowsPerBatch) + 64;

// The largest frame extent taken as meant; a larger one is read as no extents at all.
constexpr std::uint32_t maxFrameExtent = 32767;

// True when sequence number a was given out before b (they wrap at 2^32).
bool before(std::uint32_t a, std::uint32_t b) {
  return static_cast<std::int32_t>(a - b) < 0;
}

// True when the list read holds exactly these windows in this order: the usual answer to a
// read again (the safety net's, of 20000 windows, among them), found without building anything.
bool sameWindows(const Values32& values, const std::vector<xcb_window_t>& windows) {
  return values.equals(windows.data(), windows.size());
}

// The windows of a list, each once: at its first place, or at its last (for the stacking
// list, whose last place is the top).
std::vector<xcb_window_t> uniqueWindows(const Values32& values, bool keepLast) {
  std::vector<xcb_window_t> windows;
  windows.reserve(values.size());
  std::unordered_set<xcb_window_t> seen;
  seen.reserve(values.size());
  for (std::size_t n = 0; n < values.size(); ++n) {
    const std::size_t i = keepLast ? values.size() - 1 - n : n;
    if (seen.insert(values[i]).second) {
      windows.push_back(values[i]);
    }
  }
  if (keepLast) {
    std::reverse(windows.begin(), windows.end());
  }
  return windows;
}

// The layer a window's _NET_WM_WINDOW_TYPE gives; nothing for a desktop window. The first type
// listed that is known here decides (EWMH lists them in order of preference).
std::optional<std::int16_t> typeLayer(const xcb_ewmh_connection_t& atoms, const Values32& types) {
  const struct {
    xcb_atom_t type;
    std::optional<std::int16_t> layer;
  } known[] = {
      {atoms._NET_WM_WINDOW_TYPE_DESKTOP, std::nullopt},
      {atoms._NET_WM_WINDOW_TYPE_DOCK, dockLayer},
      {atoms._NET_WM_WINDOW_TYPE_NOTIFICATION, notificationLayer},
      {atoms._NET_WM_WINDOW_TYPE_MENU, menuLayer},
      {atoms._NET_WM_WINDOW_TYPE_DROPDOWN_MENU, menuLayer},
      {atoms._NET_WM_WINDOW_TYPE_POPUP_MENU, menuLayer},
      {atoms._NET_WM_WINDOW_TYPE_TOOLTIP, tooltipLayer},
      {atoms._NET_WM_WINDOW_TYPE_NORMAL, normalLayer},
      {atoms._NET_WM_WINDOW_TYPE_DIALOG, normalLayer},
      {atoms._NET_WM_WINDOW_TYPE_UTILITY, normalLayer},
      {atoms._NET_WM_WINDOW_TYPE_TOOLBAR, normalLayer},
      {atoms._NET_WM_WINDOW_TYPE_SPLASH, normalLayer},
  };
  for (std::size_t i = 0; i < types.size(); ++i) {
    for (const auto& k : known) {
      if (k.type == types[i]) {
        return k.layer;
      }
    }
  }
  return normalLayer;
}

std::uint32_t lengthInValues(std::size_t bytes) {
  return static_cast<std::uint32_t>(bytes / 4);
}

}  // namespace

// The requests of one batch, with what each reply is for.
struct DesktopModel::Batch {
  struct RootRead {
    RootProperty property;
    xcb_get_property_cookie_t cookie;
    bool tail;
  };
  struct PlacementRead {
    xcb_window_t window;
    std::uint32_t sequence;  // what the placement is dated by
    xcb_get_geometry_cookie_t geometry;
    xcb_get_window_attributes_cookie_t attributes;
    xcb_query_tree_cookie_t tree;
  };
  // Twelve bytes, the type it is read as known by the property: three batches of them are
  // outstanding at once.
  struct PropertyRead {
    xcb_window_t window;
    xcb_get_property_cookie_t cookie;
    Property property;
    bool whole;
  };

  std::vector<RootRead> root;
  std::optional<MonitorsRequest> monitors;
  std::optional<xcb_get_geometry_cookie_t> rootGeometry;
  std::vector<PlacementRead> placements;
  std::vector<PropertyRead> properties;
  std::uint32_t marker = 0;  // the answer after the batch's replies

  bool empty() const {
    return root.empty() && !monitors && !rootGeometry && placements.empty() && properties.empty();
  }
};

DesktopModel::DesktopModel() = default;
DesktopModel::~DesktopModel() = default;

bool DesktopModel::start(Connection& connection, std::chrono::steady_clock::time_point now,
                         FirstRead first) {
  connection_ = &connection;
  randrFirstEvent_ = connection.randrFirstEvent();
  starting_ = true;
  const bool read = startReading(now, first);
  starting_ = false;
  return read;
}

bool DesktopModel::startReading(std::chrono::steady_clock::time_point now, FirstRead first) {
  rootStale(ReadReason::firstRead);
  lastSafetyNet_ = now;
  lastUpdate_ = now;
  if (first == FirstRead::whole) {
    // Selected before anything is read, in the same batch: a change after the selection
    // comes as an event, one before it is in the replies.
    selectRoot();
    if (!runBatches()) {
      return false;
    }
    noteFirstReadDone();
    return true;
  }
  // The root is read unselected first, to see how crowded the desktop is: its selection costs
  // the server a pass over every window there is.
  const auto begun = std::chrono::steady_clock::now();
  looking_ = true;
  Batch root;
  addRequests(root);
  if (!connection_->roundTrip()) {
    return false;
  }
  takeReplies(root);
  if (toLook_.size() <= crowdedDesktop) {
    // Read whole in less than a tick: the root selected, then read again with every window.
    looking_ = false;
    toRead_.swap(toLook_);
    toLook_ = {};
    selectRoot();
    rootStale(ReadReason::firstRead);
    if (!runBatches()) {
      return false;
    }
    noteFirstReadDone();
    return true;
  }
  if (!runBatches()) {
    return false;
  }
  // Every client's class and pid is known: those that matter are read whole before the first
  // answer, the others put off.
  looking_ = false;
  readFollowedNow();
  if (!runBatches()) {
    return false;
  }
  // Selected now, and not waited for: the server goes over the windows while the first answer
  // is given. What was read before the selection is read again by the first slice, a period
  // after this read however long it took.
  selectRoot();
  rereadAfterSelect_ = true;
  lastSlice_ = now + (std::chrono::steady_clock::now() - begun);
  return connection_->flush();
}

void DesktopModel::rootStale(ReadReason why) {
  rootStale_.fill(true);
  rootReason_.fill(why);
  monitorsStale_ = true;
  rootSizeStale_ = true;
  screenReason_ = why;
}

ReadReason DesktopModel::changeReason() const {
  return starting_ ? ReadReason::firstRead : ReadReason::structure;
}

void DesktopModel::noteFirstReadDone() {
  if (!firstReadDone_ && !looking_ && !rereadAfterSelect_ && later_.empty()) {
    firstReadDone_ = true;
    markX11FirstReadDone(std::chrono::steady_clock::now());
  }
}

void DesktopModel::selectRoot() {
  xcb_connection_t* c = connection_->get();
  xcb_change_window_attributes(c, connection_->root(), XCB_CW_EVENT_MASK, &rootEvents);
  if (randrFirstEvent_) {
    xcb_randr_select_input(c, connection_->root(),
                           XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE |
                               XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE);
  }
}

bool DesktopModel::update(std::chrono::steady_clock::time_point now) {
  if (connection_ == nullptr || !connection_->usable()) {
    return false;
  }
  // Before any event is read: libxcb, asked for events, would wait for the rest of a reply
  // that had come in part.
  if (netRead_ && !takeNetRead()) {
    return false;
  }
  const bool ticking = now - lastUpdate_ <= tickingUpdates;
  lastUpdate_ = now;
  drainEvents();
  // A server that went away shows as the end of the connection while its events are read.
  if (!connection_->usable()) {
    return false;
  }
  if (now - lastSafetyNet_ >= safetyNetInterval) {
    lastSafetyNet_ = now;
    const bool nothingElse = !pending() && !rereadAfterSelect_ && later_.empty();
    rootStale(ReadReason::safetyNet);
    // The candidates still of the followed class; the others are dropped.
    std::erase_if(followedWindows_, [this](xcb_window_t id) { return !isFollowed(id); });
    for (const xcb_window_t id : followedWindows_) {
      // The window and the windows around it, up to the root.
      xcb_window_t at = id;
      for (int depth = 0; depth < maxDepth && !isRoot(at); ++depth) {
        Window* around = find(at);
        if (around == nullptr) {
          break;
        }
        if (!around->readAgain) {
          around->readAgain = true;
          around->readReason = ReadReason::safetyNet;
          toRead_.push_back(at);
        }
        at = around->placement.parent;
      }
    }
    if (nothingElse && ticking) {
      return sendNetRead();
    }
  }
  std::optional<std::chrono::steady_clock::time_point> laterUntil;
  if ((rereadAfterSelect_ || !later_.empty()) && now - lastSlice_ >= slicePeriod) {
    lastSlice_ = now;
    laterUntil = std::chrono::steady_clock::now() + laterSlice;
    if (rereadAfterSelect_) {
      // What the first read took before the root's selection is read again after it: the root
      // and every window read whole (the windows put off are read after it anyway).
      rereadAfterSelect_ = false;
      rootStale(ReadReason::rereadAfterSelect);
      for (auto& [id, w] : windows_) {
        if (w.placementKnown && !w.readAgain) {
          w.readAgain = true;
          w.readReason = ReadReason::rereadAfterSelect;
          toRead_.push_back(id);
        }
      }
    }
  }
  if (!runBatches(laterUntil)) {
    return false;
  }
  noteFirstReadDone();
  return true;
}

void DesktopModel::follow(std::string_view className) {
  if (followed_ == className) {
    return;
  }
  followed_ = className;
  followedChanged_ = true;
  followedWindows_.clear();
  for (const auto& [id, w] : windows_) {
    if (isFollowed(id)) {
      followedWindows_.push_back(id);
    }
  }
}

bool DesktopModel::isFollowed(xcb_window_t window) const {
  const Window* w = find(window);
  return w != nullptr && w->isClient() && !followed_.empty() &&
         state(*w).properties.className == followed_;
}

const ClientWindow* DesktopModel::client(xcb_window_t window) const {
  const Window* w = find(window);
  return w != nullptr && w->isClient() && w->placementKnown ? &state(*w).properties : nullptr;
}

std::optional<xcb_window_t> DesktopModel::parent(xcb_window_t window) const {
  const Window* w = find(window);
  if (w == nullptr || !w->placementKnown || isRoot(w->placement.parent)) {
    return std::nullopt;
  }
  return w->placement.parent;
}

std::optional<RootGeometry> DesktopModel::rootGeometry(xcb_window_t window) const {
  const Window* client = find(window);
  if (client == nullptr || !client->isClient()) {
    return std::nullopt;
  }
  RootGeometry g{
      0, 0, client->placement.width, client->placement.height, client->placement.border, true};
  xcb_window_t at = window;
  for (int depth = 0; depth < maxDepth; ++depth) {
    const Window* w = find(at);
    if (w == nullptr || !w->placementKnown) {
      return std::nullopt;
    }
    // The window's inner corner: its outer corner from its parent's inner corner, plus the
    // border.
    g.x += std::int64_t{w->placement.x} + w->placement.border;
    g.y += std::int64_t{w->placement.y} + w->placement.border;
    g.viewable = g.viewable && w->placement.mapped;
    if (isRoot(w->placement.parent)) {
      return g;
    }
    at = w->placement.parent;
  }
  return std::nullopt;
}

std::vector<xcb_window_t> DesktopModel::clients() const {
  std::vector<xcb_window_t> result;
  for (const auto& [id, w] : windows_) {
    if (w.isClient() && w.placementKnown) {
      result.push_back(id);
    }
  }
  std::sort(result.begin(), result.end());
  return result;
}

DesktopModel::Window* DesktopModel::find(xcb_window_t window) {
  const auto at = windows_.find(window);
  return at == windows_.end() ? nullptr : &at->second;
}

const DesktopModel::Window* DesktopModel::find(xcb_window_t window) const {
  const auto at = windows_.find(window);
  return at == windows_.end() ? nullptr : &at->second;
}

bool DesktopModel::runBatches(std::optional<std::chrono::steady_clock::time_point> laterUntil) {
  if (!pending() && !(laterUntil && !later_.empty())) {
    return true;  // the usual update: nothing to read, nothing to send
  }
  // The batches sent and not yet read, oldest first. While the model takes the replies of the
  // first, the server answers the next ones: a crowded desktop is read at the pace of the
  // slower of the two, not of both one after the other, and the server, finding replies it
  // has not yet handed over, writes them out together rather than one by one. The replies
  // themselves wait in the socket: in memory are those of one batch at a time.
  std::deque<Batch> sent;
  int batches = 0;
  for (;;) {
    if (followedChanged_ && !looking_) {
      readFollowedNow();
    }
    while (sent.size() < batchesInFlight && batches < maxBatchesPerUpdate) {
      if (structureChanged_) {
        collectUnused();
      }
      // Windows put off are taken once the others are read, the windows around them first.
      if (laterUntil && toRead_.empty() && std::chrono::steady_clock::now() < *laterUntil) {
        takeLater();
      }
      Batch& batch = sent.emplace_back();
      addRequests(batch);
      if (batch.empty()) {
        sent.pop_back();
        break;
      }
      batch.marker = connection_->sendMarker();
      ++batches;
    }
    if (sent.empty()) {
      break;
    }
    if (!connection_->awaitMarker(sent.front().marker)) {
      return false;
    }
    takeReplies(sent.front());
    sent.pop_front();
  }
  if (structureChanged_) {
    collectUnused();
  }
  // Requests without replies (windows no longer followed) go out without a wait.
  if (unflushed_) {
    unflushed_ = false;
    return connection_->flush();
  }
  return true;
}

bool DesktopModel::sendNetRead() {
  auto batch = std::make_unique<Batch>();
  addRequests(*batch);
  if (batch->empty()) {
    return true;
  }
  // What did not fit is read by the next update, after this batch.
  batch->marker = connection_->sendMarker();
  netRead_ = std::move(batch);
  unflushed_ = false;
  return connection_->flush();
}

bool DesktopModel::takeNetRead() {
  const std::unique_ptr<Batch> batch = std::move(netRead_);
  if (!connection_->awaitMarker(batch->marker, Connection::Gather::lookAtOnce)) {
    return false;
  }
  takeReplies(*batch);
  return true;
}

xcb_atom_t DesktopModel::typeOf(Property property) {
  switch (property) {
    case Property::wmClass:
      return XCB_ATOM_STRING;
    case Property::pid:
    case Property::extents:
      return XCB_ATOM_CARDINAL;
    case Property::type:
    case Property::state:
    case Property::count:
      return XCB_ATOM_ATOM;
  }
  return XCB_ATOM_ATOM;
}

void DesktopModel::readProperty(Batch& batch, xcb_window_t id, Window& w, Property property) {
  const auto& atoms = connection_->atoms();
  const auto index = static_cast<std::size_t>(property);
  ClientState& c = state(w);
  const bool whole = c.whole[index];
  // How much is asked for at first; a longer value is read again whole.
  const struct {
    xcb_atom_t atom;
    std::uint32_t values;
  } asked[propertyCount] = {
      {XCB_ATOM_WM_CLASS, firstClassValues},
      {atoms._NET_WM_PID, 1},
      {atoms._NET_WM_WINDOW_TYPE, firstAtomValues},
      {atoms._NET_WM_STATE, firstAtomValues},
      {atoms._NET_FRAME_EXTENTS, 4},
  };
  const std::uint32_t values = whole ? lengthInValues(maxPropertyBytes) : asked[index].values;
  const auto cookie = xcb_get_property_unchecked(connection_->get(), 0, id, asked[index].atom,
                                                 typeOf(property), 0, values);
  c.stale[index] = false;
  c.readAt[index] = cookie.sequence;
  countX11Read(ReadKind::property, c.propertyReason);
  batch.properties.push_back({id, cookie, property, whole});
}

void DesktopModel::takeLater() {
  std::size_t taken = 0;
  while (!later_.empty() && taken < windowsPerBatch) {
    const xcb_window_t id = later_.back();
    later_.pop_back();
    Window* w = find(id);
    if (w == nullptr || !w->later) {
      continue;  // gone, or read already
    }
    w->later = false;
    w->readAgain = true;
    w->readReason = ReadReason::slice;
    toRead_.push_back(id);
    ++taken;
  }
  if (later_.empty()) {
    later_ = {};  // the list of a crowded desktop is large: its memory goes back
  }
}

void DesktopModel::readFollowedNow() {
  followedChanged_ = false;
  if (later_.empty()) {
    return;
  }
  // The processes of the followed application, whichever of their windows names them.
  std::unordered_set<std::uint32_t> processes;
  for (const xcb_window_t id : followedWindows_) {
    const Window* w = find(id);
    if (isFollowed(id) && state(*w).properties.pid) {
      processes.insert(*state(*w).properties.pid);
    }
  }
  for (const xcb_window_t id : later_) {
    Window* w = find(id);
    if (w == nullptr || !w->later || !w->isClient()) {
      continue;
    }
    const ClientWindow& p = state(*w).properties;
    if ((!followed_.empty() && p.className == followed_) ||
        (p.pid && processes.count(*p.pid) != 0) || activeWindow_ == id) {
      w->later = false;
      w->readAgain = true;
      w->readReason = changeReason();
      toRead_.push_back(id);
    }
  }
}

bool DesktopModel::pending() const {
  return structureChanged_ || unflushed_ || monitorsStale_ || rootSizeStale_ || followedChanged_ ||
         !toRead_.empty() || !toReread_.empty() || !toLook_.empty() ||
         std::find(rootStale_.begin(), rootStale_.end(), true) != rootStale_.end();
}

void DesktopModel::addRequests(Batch& batch) {
  xcb_connection_t* c = connection_->get();
  const xcb_window_t root = connection_->root();
  const auto& atoms = connection_->atoms();

  const struct {
    RootProperty property;
    xcb_atom_t atom;
    xcb_atom_t type;
    std::uint32_t values;
  } rootProperties[] = {
      {RootProperty::clientList, atoms._NET_CLIENT_LIST, XCB_ATOM_WINDOW, maxListedWindows},
      {RootProperty::stackingList, atoms._NET_CLIENT_LIST_STACKING, XCB_ATOM_WINDOW,
       maxListedWindows},
      {RootProperty::activeWindow, atoms._NET_ACTIVE_WINDOW, XCB_ATOM_WINDOW, 1},
      {RootProperty::currentDesktop, atoms._NET_CURRENT_DESKTOP, XCB_ATOM_CARDINAL, 1},
      {RootProperty::workAreas, atoms._NET_WORKAREA, XCB_ATOM_CARDINAL, maxPropertyValues},
  };
  for (const auto& p : rootProperties) {
    const auto index = static_cast<std::size_t>(p.property);
    if (!rootStale_[index]) {
      continue;
    }
    rootStale_[index] = false;
    WindowList* list = p.property == RootProperty::clientList     ? &clientList_
                       : p.property == RootProperty::stackingList ? &stackingList_
                                                                  : nullptr;
    const std::uint32_t offset = list != nullptr ? list->tailFrom.value_or(0) : 0;
    const auto cookie = xcb_get_property_unchecked(c, 0, root, p.atom, p.type, offset, p.values);
    rootReadAt_[index] = cookie.sequence;
    batch.root.push_back({p.property, cookie, offset != 0});
    countX11Read(ReadKind::root, rootReason_[index]);
  }
  if (monitorsStale_) {
    monitorsStale_ = false;
    batch.monitors.emplace(*connection_);
    countX11Read(ReadKind::root, screenReason_);
  }
  if (rootSizeStale_) {
    rootSizeStale_ = false;
    batch.rootGeometry = xcb_get_geometry_unchecked(c, root);
    countX11Read(ReadKind::root, screenReason_);
  }

  while (!toRead_.empty() && batch.placements.size() < windowsPerBatch) {
    const xcb_window_t id = toRead_.back();
    toRead_.pop_back();
    Window* w = find(id);
    if (w == nullptr || !w->readAgain) {
      continue;
    }
    w->readAgain = false;
    std::uint32_t sequence = 0;
    if (w->isClient() || w->selected) {
      const std::uint32_t mask = w->isClient() ? clientEvents : aroundEvents;
      sequence = xcb_change_window_attributes(c, id, XCB_CW_EVENT_MASK, &mask).sequence;
      w->selected = true;
    }
    const auto geometry = xcb_get_geometry_unchecked(c, id);
    batch.placements.push_back({id, sequence != 0 ? sequence : geometry.sequence, geometry,
                                xcb_get_window_attributes_unchecked(c, id),
                                xcb_query_tree_unchecked(c, id)});
    countX11Read(ReadKind::window, w->readReason);
    if (w->isClient()) {
      ClientState& client = state(*w);
      client.stale.fill(true);
      client.whole.fill(false);
      client.propertyReason = w->readReason;
      toReread_.push_back(id);
    }
  }

  // A first look at a client: its class and pid. Its whole read, with its selection, is put off
  // (later_) until every client was looked at; a change before that is in that read.
  while (!toLook_.empty() && batch.properties.size() + 2 <= propertyReadsPerBatch) {
    const xcb_window_t id = toLook_.back();
    toLook_.pop_back();
    Window* w = find(id);
    if (w == nullptr || !w->isClient() || !w->readAgain) {
      continue;
    }
    w->readAgain = false;
    w->later = true;
    state(*w).propertyReason = ReadReason::firstRead;
    later_.push_back(id);
    for (const Property p : {Property::wmClass, Property::pid}) {
      state(*w).whole[static_cast<std::size_t>(p)] = false;
      readProperty(batch, id, *w, p);
    }
  }
  if (toLook_.empty() && toLook_.capacity() > 0) {
    toLook_ = {};
  }

  std::size_t wholeReads = 0;
  std::vector<xcb_window_t> later;
  while (!toReread_.empty() && batch.properties.size() < propertyReadsPerBatch) {
    const xcb_window_t id = toReread_.back();
    toReread_.pop_back();
    Window* w = find(id);
    if (w == nullptr || !w->isClient()) {
      continue;
    }
    bool deferred = false;
    const ClientState& client = state(*w);
    for (std::size_t index = 0; index < propertyCount; ++index) {
      if (!client.stale[index]) {
        continue;
      }
      const bool whole = client.whole[index];
      if (whole && wholeReads == wholeReadsPerBatch) {
        deferred = true;
        continue;
      }
      wholeReads += whole ? 1 : 0;
      readProperty(batch, id, *w, static_cast<Property>(index));
    }
    if (deferred) {
      later.push_back(id);
    }
  }
  toReread_.insert(toReread_.end(), later.begin(), later.end());
}

void DesktopModel::takeReplies(Batch& batch) {
  xcb_connection_t* c = connection_->get();
  for (const auto& r : batch.root) {
    const auto reply = takeReply(xcb_get_property_reply(c, r.cookie, nullptr));
    applyRootProperty(r.property, reply.get(), r.tail);
  }
  if (batch.monitors) {
    auto monitors = batch.monitors->monitors();
    if (monitors != monitors_) {
      monitors_ = std::move(monitors);
      changes_.screensChanged();
    }
  }
  if (batch.rootGeometry) {
    const auto reply = takeReply(xcb_get_geometry_reply(c, *batch.rootGeometry, nullptr));
    std::optional<std::pair<std::uint32_t, std::uint32_t>> size;
    if (reply) {
      size.emplace(reply->width, reply->height);
    }
    if (size != rootSize_) {
      rootSize_ = size;
      changes_.screensChanged();
    }
  }

  for (const auto& r : batch.placements) {
    const auto geometry = takeReply(xcb_get_geometry_reply(c, r.geometry, nullptr));
    const auto attributes = takeReply(xcb_get_window_attributes_reply(c, r.attributes, nullptr));
    const auto tree = takeReply(xcb_query_tree_reply(c, r.tree, nullptr));
    Window* w = find(r.window);
    if (w == nullptr) {
      continue;
    }
    if (!geometry || !attributes || !tree) {
      // Gone, or never a window: kept out of the model until a list names it again.
      forget(r.window);
      continue;
    }
    // A window that moved to another parent may leave windows around it unused.
    structureChanged_ =
        structureChanged_ || (w->placementKnown && w->placement.parent != tree->parent);
    const Placement placement{tree->parent,
                              geometry->x,
                              geometry->y,
                              geometry->width,
                              geometry->height,
                              geometry->border_width,
                              attributes->map_state != XCB_MAP_STATE_UNMAPPED};
    if (!w->placementKnown || placement.parent != w->placement.parent ||
        placement.mapped != w->placement.mapped) {
      changes_.windowsChanged();
    } else if (placement != w->placement) {
      changes_.placed(r.window);
    }
    w->placement = placement;
    w->placedAt = r.sequence;
    w->placementKnown = true;
    if (!isRoot(tree->parent)) {
      if (!w->isClient() && !w->selected) {
        // A window around a client that is not itself on the root: the root's events do not
        // tell of it, its own do. Selected, then read again.
        w->selected = true;
        w->readAgain = true;
        toRead_.push_back(r.window);
      }
      if (find(tree->parent) == nullptr) {
        Window& parent = windows_[tree->parent];
        parent.readAgain = true;
        parent.readReason = w->readReason;
        toRead_.push_back(tree->parent);
      }
    }
  }

  for (const auto& r : batch.properties) {
    const auto reply = takeReply(xcb_get_property_reply(c, r.cookie, nullptr));
    Window* w = find(r.window);
    if (w != nullptr && w->isClient() &&
        state(*w).readAt[static_cast<std::size_t>(r.property)] == r.cookie.sequence) {
      applyProperty(r.window, state(*w), r.property, typeOf(r.property), reply.get(), r.whole);
    }
  }

  // A window forgotten while a list still names it is tried again at the next read of the
  // lists, even one that finds them as they were.
  if (listsDiffer_ || (forgotten_ && !batch.root.empty())) {
    listsChanged();
  }
}

void DesktopModel::applyRootProperty(RootProperty property, const xcb_get_property_reply_t* reply,
                                     bool tail) {
  const auto index = static_cast<std::size_t>(property);
  switch (property) {
    case RootProperty::clientList:
    case RootProperty::stackingList: {
      WindowList& list = property == RootProperty::clientList ? clientList_ : stackingList_;
      const bool stacking = property == RootProperty::stackingList;
      const Values32 values = values32(reply, XCB_ATOM_WINDOW);
      const std::uint64_t total = values.size() + (reply != nullptr ? reply->bytes_after / 4 : 0);
      if (!tail && !values.empty() && total > maxListedWindows) {
        // Longer than what is kept: its end is read next, from where the kept part starts.
        list.tailFrom = static_cast<std::uint32_t>(total - maxListedWindows);
        rootStale_[index] = true;
        return;
      }
      if (tail && (reply == nullptr || values.empty())) {
        // Shorter by now than where its end was to be read from: read it again from the start.
        list.tailFrom.reset();
        rootStale_[index] = true;
        return;
      }
      list.tailFrom.reset();
      if (sameWindows(values, list.windows)) {
        return;
      }
      auto windows = uniqueWindows(values, stacking);
      if (windows != list.windows) {
        list.windows = std::move(windows);
        listsDiffer_ = true;
        changes_.windowsChanged();
      }
      return;
    }
    case RootProperty::activeWindow: {
      const auto value = firstValue32(reply, XCB_ATOM_WINDOW);
      const auto active = value ? std::optional<xcb_window_t>(*value) : std::nullopt;
      if (active != activeWindow_) {
        activeWindow_ = active;
        listsDiffer_ = true;
        followedChanged_ = true;
        changes_.windowsChanged();
      }
      return;
    }
    case RootProperty::currentDesktop: {
      const auto desktop = firstValue32(reply, XCB_ATOM_CARDINAL);
      if (desktop != currentDesktop_) {
        currentDesktop_ = desktop;
        changes_.screensChanged();
      }
      return;
    }
    case RootProperty::workAreas: {
      const Values32 values = values32(reply, XCB_ATOM_CARDINAL);
      std::vector<std::uint32_t> areas(values.size());
      for (std::size_t i = 0; i < values.size(); ++i) {
        areas[i] = values[i];
      }
      if (areas != workAreas_) {
        workAreas_ = std::move(areas);
        changes_.screensChanged();
      }
      return;
    }
    case RootProperty::count:
      return;
  }
}

void DesktopModel::applyProperty(xcb_window_t window, ClientState& c, Property property,
                                 xcb_atom_t expectedType, const xcb_get_property_reply_t* reply,
                                 bool whole) {
  const auto index = static_cast<std::size_t>(property);
  const auto& atoms = connection_->atoms();
  // Cut short by the first read's length (of the type asked for: another type gives no
  // value at all): read whole next.
  const bool cut =
      !whole && reply != nullptr && reply->type == expectedType && reply->bytes_after > 0;
  ClientWindow& p = c.properties;
  // Sets a member, counting the change when the value is new.
  const auto set = [this](auto& member, auto value) {
    if (member != value) {
      member = std::move(value);
      changes_.windowsChanged();
    }
  };
  switch (property) {
    case Property::wmClass: {
      const auto name = wholeWmClassName(reply);
      if (!name && cut) {
        break;
      }
      const bool wasFollowed = p.className == followed_;
      const bool kept = name && name->size() <= maxClassBytes;
      if (kept ? p.className != *name : p.className.has_value()) {
        p.className.reset();
        if (kept) {
          p.className.emplace(*name);
        }
        changes_.windowsChanged();
      }
      if (isFollowed(window) && std::find(followedWindows_.begin(), followedWindows_.end(),
                                          window) == followedWindows_.end()) {
        followedWindows_.push_back(window);
      }
      followedChanged_ = followedChanged_ || wasFollowed != (p.className == followed_);
      return;
    }
    case Property::pid: {
      const auto pid = firstValue32(reply, XCB_ATOM_CARDINAL);
      followedChanged_ = followedChanged_ || pid != p.pid;
      set(p.pid, pid);
      return;
    }
    case Property::type:
      if (cut) {
        break;
      }
      set(p.typeLayer, typeLayer(atoms, values32(reply, XCB_ATOM_ATOM)));
      return;
    case Property::state: {
      if (cut) {
        break;
      }
      const Values32 state = values32(reply, XCB_ATOM_ATOM);
      set(p.hidden, state.contains(atoms._NET_WM_STATE_HIDDEN));
      set(p.above, state.contains(atoms._NET_WM_STATE_ABOVE));
      return;
    }
    case Property::extents: {
      const Values32 listed = values32(reply, XCB_ATOM_CARDINAL);
      std::array<std::uint16_t, 4> extents{0, 0, 0, 0};
      if (listed.size() == 4 && listed[0] <= maxFrameExtent && listed[1] <= maxFrameExtent &&
          listed[2] <= maxFrameExtent && listed[3] <= maxFrameExtent) {
        extents = {static_cast<std::uint16_t>(listed[0]), static_cast<std::uint16_t>(listed[1]),
                   static_cast<std::uint16_t>(listed[2]), static_cast<std::uint16_t>(listed[3])};
      }
      if (extents != p.extents) {
        p.extents = extents;
        changes_.placed(window);
      }
      return;
    }
    case Property::count:
      return;
  }
  // Only a cut read gets here.
  c.whole[index] = true;
  c.stale[index] = true;
  toReread_.push_back(window);
}

void DesktopModel::listsChanged() {
  listsDiffer_ = false;
  forgotten_ = false;
  std::unordered_set<xcb_window_t> named;
  named.reserve(clientList_.windows.size() + stackingList_.windows.size() + 1);
  named.insert(clientList_.windows.begin(), clientList_.windows.end());
  named.insert(stackingList_.windows.begin(), stackingList_.windows.end());
  if (activeWindow_) {
    named.insert(*activeWindow_);
  }
  // None names no window, and the root is no client: its events are selected for the root's
  // own sake.
  named.erase(XCB_NONE);
  named.erase(connection_->root());
  for (auto& [id, w] : windows_) {
    if (w.isClient() && named.count(id) == 0) {
      unmakeClient(w);
      structureChanged_ = true;
      changes_.windowsChanged();
    }
  }
  for (const xcb_window_t id : named) {
    Window& w = windows_[id];
    if (!w.isClient()) {
      // New, or known so far only as a window around a client: read as a client. A window
      // that is named but gone was forgotten after its read failed, and is tried again here.
      makeClient(w);
      w.readAgain = true;
      w.readReason = changeReason();
      (looking_ ? toLook_ : toRead_).push_back(id);
      changes_.windowsChanged();
    }
  }
}

void DesktopModel::collectUnused() {
  structureChanged_ = false;
  std::unordered_set<xcb_window_t> needed;
  for (const auto& [id, w] : windows_) {
    if (!w.isClient()) {
      continue;
    }
    xcb_window_t at = id;
    for (int depth = 0; depth < maxDepth && !isRoot(at) && needed.insert(at).second; ++depth) {
      const Window* around = find(at);
      if (around == nullptr || !around->placementKnown) {
        break;
      }
      at = around->placement.parent;
    }
  }
  for (auto it = windows_.begin(); it != windows_.end();) {
    // A window waiting for its first read is kept: it was asked for.
    if (needed.count(it->first) != 0 || (it->second.readAgain && !it->second.placementKnown)) {
      ++it;
      continue;
    }
    if (it->second.selected) {
      // Its events are no longer wanted. The window may be gone: an error then comes as an
      // event, and is passed over.
      const std::uint32_t none = 0;
      xcb_change_window_attributes(connection_->get(), it->first, XCB_CW_EVENT_MASK, &none);
      unflushed_ = true;
    }
    unmakeClient(it->second);
    it = windows_.erase(it);
    changes_.windowsChanged();
  }
}

void DesktopModel::makeClient(Window& w) {
  if (freeClientStates_.empty()) {
    w.client = static_cast<std::uint32_t>(clientStates_.size());
    clientStates_.emplace_back();
  } else {
    w.client = freeClientStates_.back();
    freeClientStates_.pop_back();
  }
}

void DesktopModel::unmakeClient(Window& w) {
  if (w.isClient()) {
    clientStates_[w.client] = {};
    freeClientStates_.push_back(w.client);
    w.client = noClient;
  }
}

void DesktopModel::forget(xcb_window_t window) {
  if (Window* w = find(window)) {
    unmakeClient(*w);
  }
  windows_.erase(window);
  forgotten_ = true;
  structureChanged_ = true;
  changes_.windowsChanged();
}

void DesktopModel::drainEvents() {
  // libxcb reads at most its 4 KiB buffer at a time, 128 events. A read that brought fewer than
  // half of that took all the socket held (between batches only events arrive, so nothing else
  // shares the buffer), and reading again would only find it empty: a system call saved on
  // every update that has events. Only after a read that may have been cut short is the socket
  // read again.
  constexpr int eventsOfAFullRead = 64;
  // Events already queued (read with the replies of a batch) come first; then the socket is
  // read at least once.
  bool read = false;
  int sinceRead = 0;
  // Bounded, so that a client flooding the server with changes cannot hold the tick: what is
  // left is taken at the next update.
  for (int i = 0; i < 100000; ++i) {
    auto event = connection_->queuedEvent();
    if (!event) {
      if (read && sinceRead < eventsOfAFullRead) {
        return;
      }
      event = connection_->pollEvent();
      read = true;
      sinceRead = 0;
      if (!event) {
        return;
      }
    }
    ++sinceRead;
    handleEvent(*event);
  }
}

void DesktopModel::handleEvent(const xcb_generic_event_t& event) {
  // Anyone can send any event: only what the server itself reports is believed.
  if ((event.response_type & 0x80) != 0) {
    return;
  }
  const std::uint8_t type = event.response_type & 0x7f;
  const std::uint32_t sequence = event.full_sequence;
  switch (type) {
    case 0: {
      // An error for a request without a reply: a window selected in a batch was gone by then.
      const auto& error = reinterpret_cast<const xcb_generic_error_t&>(event);
      Window* w = find(error.resource_id);
      if (error.error_code == XCB_WINDOW && w != nullptr && w->selected &&
          w->placedAt == error.full_sequence) {
        forget(error.resource_id);
      }
      return;
    }
    case XCB_PROPERTY_NOTIFY:
      handlePropertyNotify(reinterpret_cast<const xcb_property_notify_event_t&>(event));
      return;
    case XCB_CONFIGURE_NOTIFY: {
      const auto& e = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
      if (isRoot(e.window)) {
        // The root's size changed, or (RandR 1.5) its monitors did: both are read again.
        rootSizeStale_ = true;
        monitorsStale_ = true;
        screenReason_ = ReadReason::structure;
        return;
      }
      handleConfigure(e.window, sequence,
                      {XCB_NONE, e.x, e.y, e.width, e.height, e.border_width, false});
      return;
    }
    case XCB_GRAVITY_NOTIFY: {
      const auto& e = reinterpret_cast<const xcb_gravity_notify_event_t&>(event);
      Window* w = find(e.window);
      if (w != nullptr && !before(sequence, w->placedAt) &&
          (w->placement.x != e.x || w->placement.y != e.y)) {
        w->placement.x = e.x;
        w->placement.y = e.y;
        changes_.placed(e.window);
      }
      return;
    }
    case XCB_MAP_NOTIFY:
      handleMapping(reinterpret_cast<const xcb_map_notify_event_t&>(event).window, sequence, true);
      return;
    case XCB_UNMAP_NOTIFY:
      handleMapping(reinterpret_cast<const xcb_unmap_notify_event_t&>(event).window, sequence,
                    false);
      return;
    case XCB_DESTROY_NOTIFY:
      handleDestroy(reinterpret_cast<const xcb_destroy_notify_event_t&>(event).window, sequence);
      return;
    case XCB_REPARENT_NOTIFY:
      handleReparent(reinterpret_cast<const xcb_reparent_notify_event_t&>(event));
      return;
    default:
      if (randrFirstEvent_ && (type == *randrFirstEvent_ + XCB_RANDR_SCREEN_CHANGE_NOTIFY ||
                               type == *randrFirstEvent_ + XCB_RANDR_NOTIFY)) {
        rootSizeStale_ = true;
        monitorsStale_ = true;
        screenReason_ = ReadReason::structure;
      }
      return;
  }
}

void DesktopModel::handlePropertyNotify(const xcb_property_notify_event_t& event) {
  const auto& atoms = connection_->atoms();
  const auto& generic = reinterpret_cast<const xcb_generic_event_t&>(event);
  if (isRoot(event.window)) {
    const struct {
      xcb_atom_t atom;
      RootProperty property;
    } watched[] = {
        {atoms._NET_CLIENT_LIST, RootProperty::clientList},
        {atoms._NET_CLIENT_LIST_STACKING, RootProperty::stackingList},
        {atoms._NET_ACTIVE_WINDOW, RootProperty::activeWindow},
        {atoms._NET_CURRENT_DESKTOP, RootProperty::currentDesktop},
        {atoms._NET_WORKAREA, RootProperty::workAreas},
    };
    for (const auto& w : watched) {
      const auto index = static_cast<std::size_t>(w.property);
      if (w.atom == event.atom && !before(generic.full_sequence, rootReadAt_[index])) {
        rootStale_[index] = true;
        rootReason_[index] = ReadReason::propertyNotify;
        // A list read in two parts starts again from its start.
        if (w.property == RootProperty::clientList) {
          clientList_.tailFrom.reset();
        } else if (w.property == RootProperty::stackingList) {
          stackingList_.tailFrom.reset();
        }
      }
    }
    return;
  }
  Window* w = find(event.window);
  if (w == nullptr || !w->isClient()) {
    return;
  }
  const struct {
    xcb_atom_t atom;
    Property property;
  } watched[] = {
      {XCB_ATOM_WM_CLASS, Property::wmClass},        {atoms._NET_WM_PID, Property::pid},
      {atoms._NET_WM_WINDOW_TYPE, Property::type},   {atoms._NET_WM_STATE, Property::state},
      {atoms._NET_FRAME_EXTENTS, Property::extents},
  };
  for (const auto& p : watched) {
    const auto index = static_cast<std::size_t>(p.property);
    ClientState& client = state(*w);
    if (p.atom == event.atom && !before(generic.full_sequence, client.readAt[index])) {
      if (!client.stale[index]) {
        client.stale[index] = true;
        client.propertyReason = ReadReason::propertyNotify;
        toReread_.push_back(event.window);
      }
      client.whole[index] = false;
    }
  }
}

void DesktopModel::handleConfigure(xcb_window_t window, std::uint32_t sequence,
                                   const Placement& placement) {
  Window* w = find(window);
  if (w == nullptr || before(sequence, w->placedAt)) {
    return;
  }
  Placement& p = w->placement;
  if (p.x == placement.x && p.y == placement.y && p.width == placement.width &&
      p.height == placement.height && p.border == placement.border) {
    return;
  }
  p.x = placement.x;
  p.y = placement.y;
  p.width = placement.width;
  p.height = placement.height;
  p.border = placement.border;
  changes_.placed(window);
}

void DesktopModel::handleMapping(xcb_window_t window, std::uint32_t sequence, bool mapped) {
  Window* w = find(window);
  if (w != nullptr && !before(sequence, w->placedAt) && w->placement.mapped != mapped) {
    w->placement.mapped = mapped;
    changes_.windowsChanged();
  }
}

void DesktopModel::handleDestroy(xcb_window_t window, std::uint32_t sequence) {
  Window* w = find(window);
  if (w != nullptr && !before(sequence, w->placedAt)) {
    // The id may be given to a new window: it is selected again when a list names it.
    forget(window);
  }
}

void DesktopModel::handleReparent(const xcb_reparent_notify_event_t& event) {
  const std::uint32_t sequence = reinterpret_cast<const xcb_generic_event_t&>(event).full_sequence;
  Window* w = find(event.window);
  if (w == nullptr || before(sequence, w->placedAt)) {
    return;
  }
  w->placement.parent = event.parent;
  w->placement.x = event.x;
  w->placement.y = event.y;
  structureChanged_ = true;
  changes_.windowsChanged();
  if (isRoot(event.parent)) {
    return;
  }
  if (!w->isClient() && !w->selected) {
    // Moved off the root: the root no longer tells of it.
    w->selected = true;
    if (!w->readAgain) {
      w->readAgain = true;
      w->readReason = ReadReason::structure;
      toRead_.push_back(event.window);
    }
  }
  Window& parent = windows_[event.parent];
  if (!parent.placementKnown && !parent.readAgain) {
    parent.readAgain = true;
    parent.readReason = ReadReason::structure;
    toRead_.push_back(event.parent);
  }
}

}  // namespace sf::platform::x11
