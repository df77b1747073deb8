#include "platform/x11/desktop_read.h"

#include <xcb/randr.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <unordered_set>

#include "platform/x11/connection.h"
#include "platform/x11/monitors.h"
#include "platform/x11/properties/property_values.h"
#include "platform/x11/reply.h"

namespace sf::platform::x11 {

namespace {

using Clock = DesktopReader::Clock;

// How long a look goes on reading ids not read yet once the decision has what it needs: the
// first look at a crowded desktop reads some thousands, the next looks the rest.
constexpr std::chrono::milliseconds moreListingsBudget{20};

// How long the client list may stay gone or empty while the window-manager check changes
// hands before that counts as the desktop's answer: a window manager replacing another hands
// over in well under a second.
constexpr std::chrono::seconds handOverLimit{5};

// The root's two lists come first: they index DesktopReader::listChanged_ too.
enum RootProperty : std::uint8_t {
  clientList,
  stackingList,
  activeWindow,
  currentDesktop,
  workAreas,
  windowManagerCheck,
  rootPropertyCount
};

// What the requests of each kind of read cost in bytes sent.
constexpr std::size_t propertyBytes = sizeof(xcb_get_property_request_t);
constexpr std::size_t listingBytes = 2 * propertyBytes;
constexpr std::size_t detailBytes =
    listingBytes + 3 * propertyBytes + sizeof(xcb_get_geometry_request_t) +
    sizeof(xcb_get_window_attributes_request_t) + sizeof(xcb_translate_coordinates_request_t);
constexpr std::size_t markerBytes = sizeof(xcb_get_input_focus_request_t);

constexpr RootProperty rootLists[] = {clientList, stackingList};

// One of the root's lists as last read, so that a list read again unchanged is not decoded
// again and its decoded form is shared.
struct ListState {
  std::vector<std::uint32_t> raw;
  std::shared_ptr<const WindowIds> windows = std::make_shared<const WindowIds>();
};

std::shared_ptr<const WindowIds> takeList(ListState& list, const xcb_get_property_reply_t* reply,
                                          bool keepLast) {
  const Values32 values = values32(reply, XCB_ATOM_WINDOW);
  if (!values.equals(list.raw.data(), list.raw.size())) {
    list.raw.resize(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
      list.raw[i] = values[i];
    }
    list.windows = std::make_shared<const WindowIds>(decodeWindowList(reply, keepLast));
  }
  return list.windows;
}

// What a result computed from a look depends on: the lists (by identity: a list read again
// unchanged is the same object) and the listings.
struct Key {
  std::shared_ptr<const WindowIds> clients;
  std::shared_ptr<const WindowIds> stacking;
  bool cut = false;
  std::optional<xcb_window_t> active;
  std::uint64_t listings = 0;
  friend bool operator==(const Key&, const Key&) = default;
};

Reply<xcb_get_property_reply_t> propertyReply(xcb_connection_t* c,
                                              xcb_get_property_cookie_t cookie) {
  return takeReply(xcb_get_property_reply(c, cookie, nullptr));
}

}  // namespace

std::optional<ProcessId> processId(std::optional<std::uint32_t> value) {
  if (!value || *value == 0 ||
      *value > static_cast<std::uint32_t>(std::numeric_limits<ProcessId>::max())) {
    return std::nullopt;
  }
  return static_cast<ProcessId>(*value);
}

// The requests of one batch, with what each reply is for. Every request is counted in
// `sequences`, so that the replies of a batch given up on can be dropped when they come.
struct DesktopReader::Batch {
  struct ListingRead {
    xcb_window_t id;
    xcb_get_property_cookie_t wmClass;
    xcb_get_property_cookie_t pid;
  };
  struct DetailRead {
    xcb_window_t id;
    xcb_get_geometry_cookie_t geometry;
    xcb_get_window_attributes_cookie_t attributes;
    xcb_translate_coordinates_cookie_t position;
    xcb_get_property_cookie_t type;
    xcb_get_property_cookie_t state;
    xcb_get_property_cookie_t extents;
  };

  std::array<std::optional<xcb_get_property_cookie_t>, rootPropertyCount> root;
  std::optional<xcb_get_property_cookie_t> stackingTail;
  std::optional<xcb_randr_get_monitors_cookie_t> monitors;
  std::optional<xcb_get_geometry_cookie_t> rootGeometry;
  std::vector<ListingRead> listings;
  std::vector<DetailRead> details;
  std::vector<unsigned> sequences;
  std::size_t bytes = markerBytes;
  std::uint32_t marker = 0;
  Clock::time_point sent;

  template <class Cookie>
  Cookie track(Cookie cookie, std::size_t requestBytes) {
    sequences.push_back(cookie.sequence);
    bytes += requestBytes;
    return cookie;
  }
  bool fits(std::size_t requestBytes) const {
    return bytes + requestBytes <= Connection::maxBatchBytes;
  }
  bool empty() const { return sequences.empty(); }
};

// The lists as last read, and what a look's decisions take from them and the listings, worked
// out again only when they change: on a quiet desktop a look decodes no list and walks none.
struct DesktopReader::Memo {
  ListState clientList;
  ListState stackingList;
  bool clientListCut = false;

  std::optional<Key> derivedKey;
  std::string derivedClass;
  bool derivedEvery = false;
  Derived derived;

  std::optional<Key> keptKey;  // the lists the listings were last cut down to
};

DesktopReader::DesktopReader(Connection& connection)
    : connection_(connection), memo_(std::make_unique<Memo>()) {}

// A batch still outstanding goes with the connection.
DesktopReader::~DesktopReader() = default;

bool DesktopReader::late(Clock::time_point now) const {
  return outstanding_ && now - outstanding_->sent >= Connection::replyDeadline;
}

const Listing* DesktopReader::listing(xcb_window_t id) const {
  const auto at = listings_.find(id);
  return at != listings_.end() ? &at->second : nullptr;
}

DesktopReader::Outcome DesktopReader::look(std::string_view followed, bool everyWindow,
                                           const DesktopRead* last, DesktopRead& read) {
  const auto start = Clock::now();
  xcb_connection_t* c = connection_.get();
  // A server that answered a batch later than a look waits is slow but there: the next batch
  // is waited for as long as the reply deadline allows, or no look would ever be answered.
  bool slow = false;
  if (outstanding_) {
    switch (connection_.await(outstanding_->marker, start)) {
      case Connection::Answer::pending:
        return Outcome::unanswered;
      case Connection::Answer::broken:
        return Outcome::broken;
      case Connection::Answer::answered:
        // Answered too late to say how the desktop stands now: dropped, and read afresh.
        for (const unsigned sequence : outstanding_->sequences) {
          xcb_discard_reply(c, sequence);
        }
        outstanding_.reset();
        listChanged_.fill(true);  // what it read of them is dropped
        slow = true;
        break;
    }
  }
  // The changes since the last answer: no batch is outstanding now, so what waits in the socket
  // is events, whole or not yet, never a reply.
  takeEvents(true);
  const auto deadline = start + (last != nullptr && !slow ? std::chrono::milliseconds(lookWait)
                                                          : Connection::replyDeadline);
  read.everyWindow = everyWindow;

  // The root, and the windows the last look read whole: on a quiet desktop, all the look needs.
  // The root's lists stand as last read unless the server said they changed.
  read.clientList = memo_->clientList.windows;
  read.clientListCut = memo_->clientListCut;
  read.stackingList = memo_->stackingList.windows;
  Batch first;
  addRootReads(first);
  std::array<bool, 2> listRead{};
  for (const RootProperty list : rootLists) {
    listRead[list] = first.root[list].has_value();
  }
  if (last != nullptr) {
    for (const auto& [id, details] : last->details) {
      if (!addDetailRead(first, id)) {
        break;
      }
    }
    // What decides that a client is the followed application's is never older than the look.
    for (const xcb_window_t id : last->followedClients) {
      if (!last->details.contains(id) && !addListingRead(first, id)) {
        break;
      }
    }
  }
  if (const auto outcome = settle(first, deadline, read); outcome != Outcome::complete) {
    return outcome;
  }

  // Then what the lists name that the decision needs and the first batch did not read.
  for (;;) {
    Batch more;
    // A list that changed before this look's batch was answered, and that the batch did not
    // read, would be older than the rest of the look. (One that it read and that changed again
    // is read by the next look.)
    for (const RootProperty list : rootLists) {
      if (listChanged_[list] && !listRead[list]) {
        addListRead(more, list);
        listRead[list] = true;
      }
    }
    if (stackingTailFrom_) {
      more.stackingTail = more.track(
          xcb_get_property(c, 0, connection_.root(), connection_.atoms()._NET_CLIENT_LIST_STACKING,
                           XCB_ATOM_WINDOW, *stackingTailFrom_, maxListedWindows),
          propertyBytes);
    }
    const Derived& now = derive(read, followed, everyWindow);
    for (const xcb_window_t id : now.needed) {
      if (!addListingRead(more, id)) {
        break;
      }
    }
    const auto readWhole = [&](xcb_window_t id) {
      return read.details.contains(id) || addDetailRead(more, id);
    };
    if (std::all_of(now.wanted.begin(), now.wanted.end(), readWhole) && read.activeWindow &&
        *read.activeWindow != XCB_NONE) {
      readWhole(*read.activeWindow);
    }
    if (more.empty()) {
      break;
    }
    if (const auto outcome = settle(more, deadline, read); outcome != Outcome::complete) {
      return outcome;
    }
  }

  if (last != nullptr && unlisted(read, *last, followed)) {
    unlistedSince_ = unlistedSince_.value_or(start);
    return Outcome::unlisted;
  }
  unlistedSince_.reset();

  // Only the windows wanted now are kept whole, for the next look to read again.
  const WindowIds stacked = derive(read, followed, everyWindow).wanted;
  std::unordered_set<xcb_window_t> kept(stacked.begin(), stacked.end());
  if (read.activeWindow) {
    kept.insert(*read.activeWindow);
  }
  std::erase_if(read.details, [&](const auto& entry) { return !kept.contains(entry.first); });
  for (const xcb_window_t id : stacked) {
    const auto at = read.details.find(id);
    if (at != read.details.end() && at->second) {
      read.shown.push_back(id);
    }
  }

  // Ids not read yet, for a moment more; the next looks read the rest.
  const WindowIds unread = derive(read, followed, everyWindow).unread;
  for (std::size_t next = 0; next < unread.size() && Clock::now() - start < moreListingsBudget;) {
    Batch more;
    while (next < unread.size() && addListingRead(more, unread[next])) {
      ++next;
    }
    // Not answered in time, it stays outstanding: this look has what it needs all the same.
    if (settle(more, deadline, read) != Outcome::complete) {
      break;
    }
  }
  forgetUnlisted(read);
  read.followedClients = derive(read, followed, everyWindow).followedClients;
  lookedOnce_ = true;
  return connection_.usable() ? Outcome::complete : Outcome::broken;
}

DesktopReader::Outcome DesktopReader::settle(Batch& batch, Clock::time_point deadline,
                                             DesktopRead& read) {
  batch.marker = connection_.endBatch();
  batch.sent = Clock::now();
  switch (connection_.await(batch.marker, deadline)) {
    case Connection::Answer::answered:
      take(batch, read);
      takeEvents(false);
      return Outcome::complete;
    case Connection::Answer::pending:
      outstanding_ = std::make_unique<Batch>(std::move(batch));
      return Outcome::unanswered;
    case Connection::Answer::broken:
      break;
  }
  return Outcome::broken;
}

void DesktopReader::addRootReads(Batch& batch) {
  xcb_connection_t* c = connection_.get();
  const xcb_window_t root = connection_.root();
  const auto& a = connection_.atoms();
  const struct {
    RootProperty property;
    xcb_atom_t atom;
    xcb_atom_t type;
    std::uint32_t values;  // how many are asked for
  } rows[] = {
      {activeWindow, a._NET_ACTIVE_WINDOW, XCB_ATOM_WINDOW, 1},
      {currentDesktop, a._NET_CURRENT_DESKTOP, XCB_ATOM_CARDINAL, 1},
      {workAreas, a._NET_WORKAREA, XCB_ATOM_CARDINAL, maxPropertyValues},
      {windowManagerCheck, a._NET_SUPPORTING_WM_CHECK, XCB_ATOM_WINDOW, 1},
  };
  // The root's property changes are selected by the second look's batch, not the first's: the
  // server takes long over the selection on a crowded desktop (120 ms at 20,000 windows), and
  // the first look gives the first line. The lists are read at every look until then, and by
  // the batch that selects them again, after the selection: no change of them goes unheard of.
  if (!hearsRootChanges_ && lookedOnce_) {
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &events);
    batch.bytes += sizeof(xcb_change_window_attributes_request_t) + sizeof events;
    hearsRootChanges_ = true;
    listChanged_.fill(true);
  }
  for (const RootProperty list : rootLists) {
    if (listChanged_[list] || !hearsRootChanges_) {
      addListRead(batch, list);
    }
  }
  for (const auto& row : rows) {
    batch.root[row.property] =
        batch.track(xcb_get_property(c, 0, root, row.atom, row.type, 0, row.values), propertyBytes);
  }
  if (connection_.hasMonitors()) {
    batch.monitors =
        batch.track(xcb_randr_get_monitors(c, root, 1), sizeof(xcb_randr_get_monitors_request_t));
  }
  batch.rootGeometry = batch.track(xcb_get_geometry(c, root), sizeof(xcb_get_geometry_request_t));
}

void DesktopReader::addListRead(Batch& batch, std::uint8_t list) {
  batch.root[list] =
      batch.track(xcb_get_property(connection_.get(), 0, connection_.root(), listAtom(list),
                                   XCB_ATOM_WINDOW, 0, maxListedWindows),
                  propertyBytes);
  listChanged_[list] = false;
}

xcb_atom_t DesktopReader::listAtom(std::uint8_t list) const {
  const auto& a = connection_.atoms();
  return list == clientList ? a._NET_CLIENT_LIST : a._NET_CLIENT_LIST_STACKING;
}

void DesktopReader::takeEvents(bool readSocket) {
  xcb_connection_t* c = connection_.get();
  xcb_generic_event_t* event = readSocket ? xcb_poll_for_event(c) : xcb_poll_for_queued_event(c);
  for (; event != nullptr; event = xcb_poll_for_queued_event(c)) {
    if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
      const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
      for (const RootProperty list : rootLists) {
        listChanged_[list] = listChanged_[list] || (change->window == connection_.root() &&
                                                    change->atom == listAtom(list));
      }
    }
    std::free(event);
  }
}

bool DesktopReader::addListingRead(Batch& batch, xcb_window_t id) {
  if (!batch.fits(listingBytes)) {
    return false;
  }
  xcb_connection_t* c = connection_.get();
  batch.listings.push_back({id,
                            batch.track(xcb_get_property(c, 0, id, XCB_ATOM_WM_CLASS,
                                                         XCB_ATOM_STRING, 0, maxPropertyBytes / 4),
                                        propertyBytes),
                            batch.track(xcb_get_property(c, 0, id, connection_.atoms()._NET_WM_PID,
                                                         XCB_ATOM_CARDINAL, 0, 1),
                                        propertyBytes)});
  return true;
}

bool DesktopReader::addDetailRead(Batch& batch, xcb_window_t id) {
  if (!batch.fits(detailBytes)) {
    return false;
  }
  // A window read whole has its class and pid read again too.
  addListingRead(batch, id);
  xcb_connection_t* c = connection_.get();
  const auto& a = connection_.atoms();
  batch.details.push_back(
      {id, batch.track(xcb_get_geometry(c, id), sizeof(xcb_get_geometry_request_t)),
       batch.track(xcb_get_window_attributes(c, id), sizeof(xcb_get_window_attributes_request_t)),
       batch.track(xcb_translate_coordinates(c, id, connection_.root(), 0, 0),
                   sizeof(xcb_translate_coordinates_request_t)),
       batch.track(xcb_get_property(c, 0, id, a._NET_WM_WINDOW_TYPE, XCB_ATOM_ATOM, 0,
                                    maxPropertyBytes / 4),
                   propertyBytes),
       batch.track(
           xcb_get_property(c, 0, id, a._NET_WM_STATE, XCB_ATOM_ATOM, 0, maxPropertyBytes / 4),
           propertyBytes),
       batch.track(xcb_get_property(c, 0, id, a._NET_FRAME_EXTENTS, XCB_ATOM_CARDINAL, 0, 4),
                   propertyBytes)});
  return true;
}

void DesktopReader::take(Batch& batch, DesktopRead& read) {
  xcb_connection_t* c = connection_.get();
  const auto& a = connection_.atoms();
  if (batch.root[clientList]) {
    const auto reply = propertyReply(c, *batch.root[clientList]);
    read.clientList = takeList(memo_->clientList, reply.get(), false);
    read.clientListCut = reply && !read.clientList->empty() && reply->bytes_after > 0;
    memo_->clientListCut = read.clientListCut;
  }
  if (batch.root[stackingList]) {
    const auto reply = propertyReply(c, *batch.root[stackingList]);
    const Values32 values = values32(reply.get(), XCB_ATOM_WINDOW);
    if (!values.empty() && reply->bytes_after > 0) {
      // Longer than what is kept: its end, the top, is read next.
      stackingTailFrom_ =
          static_cast<std::uint32_t>(values.size() + reply->bytes_after / 4 - maxListedWindows);
    } else {
      stackingTailFrom_.reset();
      read.stackingList = takeList(memo_->stackingList, reply.get(), true);
    }
  }
  if (batch.stackingTail) {
    const auto reply = propertyReply(c, *batch.stackingTail);
    stackingTailFrom_.reset();
    // A list that shrank below where its end was to be read from is read whole next time.
    read.stackingList = takeList(memo_->stackingList, reply.get(), true);
  }
  if (batch.root[activeWindow]) {
    read.activeWindow = decodeWindow(propertyReply(c, *batch.root[activeWindow]).get());
  }
  if (batch.root[currentDesktop]) {
    read.currentDesktop = decodeCardinal(propertyReply(c, *batch.root[currentDesktop]).get());
  }
  if (batch.root[workAreas]) {
    read.workAreas = decodeCardinals(propertyReply(c, *batch.root[workAreas]).get());
  }
  if (batch.root[windowManagerCheck]) {
    read.windowManagerCheck = decodeWindow(propertyReply(c, *batch.root[windowManagerCheck]).get());
  }
  if (batch.monitors) {
    const auto reply = takeReply(xcb_randr_get_monitors_reply(c, *batch.monitors, nullptr));
    read.monitors = reply ? monitorsFromReply(*reply) : std::vector<Rect>{};
  }
  if (batch.rootGeometry) {
    const auto reply = takeReply(xcb_get_geometry_reply(c, *batch.rootGeometry, nullptr));
    read.rootSize.reset();
    if (reply) {
      read.rootSize.emplace(reply->width, reply->height);
    }
  }
  for (const auto& r : batch.listings) {
    const auto wmClass = propertyReply(c, r.wmClass);
    const auto pid = propertyReply(c, r.pid);
    Listing listing;
    if (const auto name = decodeClassName(wmClass.get())) {
      listing.className.emplace(*name);
    }
    listing.pid = decodePid(pid.get());
    setListing(r.id, std::move(listing));
  }
  for (const auto& r : batch.details) {
    const auto geometry = takeReply(xcb_get_geometry_reply(c, r.geometry, nullptr));
    const auto attributes = takeReply(xcb_get_window_attributes_reply(c, r.attributes, nullptr));
    const auto position = takeReply(xcb_translate_coordinates_reply(c, r.position, nullptr));
    const auto type = propertyReply(c, r.type);
    const auto state = propertyReply(c, r.state);
    const auto extents = propertyReply(c, r.extents);
    std::optional<WindowDetails>& details = read.details[r.id];
    details.reset();
    if (!geometry || !attributes || !position) {
      continue;  // gone, or never a window
    }
    details.emplace();
    details->mapped = attributes->map_state != XCB_MAP_STATE_UNMAPPED;
    details->viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    details->x = position->dst_x;
    details->y = position->dst_y;
    details->width = geometry->width;
    details->height = geometry->height;
    details->border = geometry->border_width;
    details->typeLayer = decodeTypeLayer(a, type.get());
    details->state = decodeState(a, state.get());
    details->extents = decodeFrameExtents(extents.get());
  }
}

void DesktopReader::setListing(xcb_window_t id, Listing listing) {
  const auto [at, added] = listings_.try_emplace(id, listing);
  if (added || at->second != listing) {
    at->second = std::move(listing);
    ++listingsChanged_;
  }
}

const DesktopReader::Derived& DesktopReader::derive(const DesktopRead& read,
                                                    std::string_view followed, bool everyWindow) {
  const Key key{read.clientList, read.stackingList, read.clientListCut, read.activeWindow,
                listingsChanged_};
  Memo& m = *memo_;
  if (m.derivedKey == key && m.derivedClass == followed && m.derivedEvery == everyWindow) {
    return m.derived;
  }
  Derived d;
  std::unordered_set<xcb_window_t> seen;
  const auto unread = [&](xcb_window_t id) {
    if (id != XCB_NONE && !listings_.contains(id) && seen.insert(id).second) {
      d.unread.push_back(id);
    }
  };
  if (read.activeWindow) {
    unread(*read.activeWindow);
  }
  // The clients in order; the first of the followed class ends what the decision waits for.
  bool found = false;
  const auto client = [&](xcb_window_t id) {
    unread(id);
    const Listing* l = listing(id);
    if (l == nullptr) {
      if (!found && id != XCB_NONE) {
        d.needed.push_back(id);
      }
      return;
    }
    if (followed.empty() || l->className != followed) {
      return;
    }
    d.followedClients.push_back(id);
    const auto pid = processId(l->pid);
    found = found || pid.has_value();
    if (pid && std::find(d.owners.begin(), d.owners.end(), *pid) == d.owners.end()) {
      d.owners.push_back(*pid);
    }
  };
  std::for_each(read.clientList->begin(), read.clientList->end(), client);
  for (auto it = read.stackingList->rbegin(); it != read.stackingList->rend(); ++it) {
    if (read.clientListCut) {
      client(*it);
    } else {
      unread(*it);
    }
  }
  // The stacked windows read whole: those of the followed application's processes.
  for (auto it = read.stackingList->rbegin(); it != read.stackingList->rend(); ++it) {
    const Listing* l = everyWindow ? nullptr : listing(*it);
    const auto pid = l != nullptr ? processId(l->pid) : std::nullopt;
    if (everyWindow ||
        (pid && std::find(d.owners.begin(), d.owners.end(), *pid) != d.owners.end())) {
      d.wanted.push_back(*it);
    }
  }
  if (read.activeWindow && *read.activeWindow != XCB_NONE && !listing(*read.activeWindow)) {
    d.needed.insert(d.needed.begin(), *read.activeWindow);
  }
  if (everyWindow) {
    d.needed = d.unread;
  }
  m.derived = std::move(d);
  m.derivedKey = key;
  m.derivedClass = followed;
  m.derivedEvery = everyWindow;
  return m.derived;
}

const std::vector<ProcessId>& DesktopReader::owners(const DesktopRead& read,
                                                    std::string_view className) {
  return derive(read, className, read.everyWindow).owners;
}

bool DesktopReader::unlisted(const DesktopRead& read, const DesktopRead& last,
                             std::string_view followed) {
  // A window the last look took for the followed application's, still there, mapped, of that
  // class and with its pid, whose process no list names any more.
  if (!followed.empty()) {
    const std::vector<ProcessId>& pids = owners(read, followed);
    for (const auto& [id, before] : last.details) {
      const Listing* l = listing(id);
      const auto now = read.details.find(id);
      const auto pid = l != nullptr && l->className == followed ? processId(l->pid) : std::nullopt;
      if (before && pid && now != read.details.end() && now->second && now->second->mapped &&
          std::find(pids.begin(), pids.end(), *pid) == pids.end()) {
        return true;
      }
    }
  }
  const bool handingOver =
      read.clientList->empty() && read.windowManagerCheck != last.windowManagerCheck;
  return handingOver && (!unlistedSince_ || Clock::now() - *unlistedSince_ < handOverLimit);
}

// What is kept of an id goes once the lists no longer name it. What it keeps never changes
// while the id is listed: ICCCM lets a client change WM_CLASS only while its window is withdrawn
// (unmapped, and no longer managed), and a window manager takes a window off its client list
// when it is withdrawn and lists it again when it is mapped again. The pid names the process
// that made the window. The windows that count for the followed application have both read
// again at every look all the same (see addDetailRead).
void DesktopReader::forgetUnlisted(const DesktopRead& read) {
  const Key key{read.clientList, read.stackingList, false, read.activeWindow, 0};
  if (memo_->keptKey == key) {
    return;
  }
  std::unordered_set<xcb_window_t> listed(read.clientList->begin(), read.clientList->end());
  listed.insert(read.stackingList->begin(), read.stackingList->end());
  if (read.activeWindow) {
    listed.insert(*read.activeWindow);
  }
  if (std::erase_if(listings_, [&](const auto& entry) { return !listed.contains(entry.first); }) >
      0) {
    ++listingsChanged_;
  }
  memo_->keptKey = key;
}

}  // namespace sf::platform::x11
