#include "platform/x11/model/event_handlers.h"

#include <xcb/randr.h>

#include <chrono>

#include "platform/x11/model/window_membership.h"

namespace sf::platform::x11 {

namespace {

// How long one drain may take: a third of a tick. The events of a burst of hundreds of
// thousands of changes on other windows are taken in one drain, and a flood that lasts is
// taken over several without holding the loop.
constexpr std::chrono::milliseconds drainBound{100};

// libxcb reads at most its 4 KiB buffer at a time.
constexpr int eventsOfAFullRead = 128;
constexpr int eventsBetweenClockReads = 32;

std::uint32_t sequenceOf(const xcb_generic_event_t& event) {
  return event.full_sequence;
}

// An error for a request without a reply: a window selected in a batch was gone by then.
void handleError(ModelState& model, const xcb_generic_event_t& event) {
  const auto& error = reinterpret_cast<const xcb_generic_error_t&>(event);
  const TrackedWindow* w = model.find(error.resource_id);
  if (error.error_code == XCB_WINDOW && w != nullptr && w->selected &&
      w->placedAt == error.full_sequence) {
    forget(model, error.resource_id);
  }
}

void handlePropertyNotify(ModelState& model, const xcb_generic_event_t& event) {
  const auto& e = reinterpret_cast<const xcb_property_notify_event_t&>(event);
  if (model.isRoot(e.window)) {
    for (const RootPropertyRead& p : model.properties.rootProperties()) {
      const auto index = static_cast<std::size_t>(p.property);
      if (p.atom == e.atom && !before(sequenceOf(event), model.rootReadAt[index])) {
        model.rootStale[index] = true;
        model.rootReason[index] = ReadReason::propertyNotify;
        // A list read in two parts starts again from its start.
        if (p.property == RootProperty::stackingList) {
          model.stackingList.tailFrom.reset();
        }
      }
    }
    return;
  }
  TrackedWindow* w = model.find(e.window);
  if (w == nullptr || !w->isClient()) {
    return;
  }
  ClientState& client = model.state(*w);
  for (const ClientPropertyRead& p : model.properties.clientProperties()) {
    const auto index = static_cast<std::size_t>(p.property);
    if (p.atom == e.atom && !before(sequenceOf(event), client.readAt[index])) {
      if (!client.stale[index]) {
        client.propertyReason = ReadReason::propertyNotify;
      }
      client.stale[index] = true;
      client.fullLength[index] = false;
      model.toReread.push(e.window, *w);
    }
  }
}

// The screens changed (the root's ConfigureNotify, or RandR's events, whose codes the server
// gives out): the root's size and the monitors are read again.
void handleScreenChange(ModelState& model) {
  model.rootSizeStale = true;
  model.monitorsStale = true;
  model.screenReason = ReadReason::structure;
}

void handleConfigureNotify(ModelState& model, const xcb_generic_event_t& event) {
  const auto& e = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
  if (model.isRoot(e.window)) {
    // The root's size changed, or (RandR 1.5) its monitors did: both are read again.
    handleScreenChange(model);
    return;
  }
  TrackedWindow* w = model.find(e.window);
  if (w == nullptr || before(sequenceOf(event), w->placedAt)) {
    return;
  }
  Placement& p = w->placement;
  if (p.x == e.x && p.y == e.y && p.width == e.width && p.height == e.height &&
      p.border == e.border_width) {
    return;
  }
  p.x = e.x;
  p.y = e.y;
  p.width = e.width;
  p.height = e.height;
  p.border = e.border_width;
  model.changes.placed(e.window);
}

void handleGravityNotify(ModelState& model, const xcb_generic_event_t& event) {
  const auto& e = reinterpret_cast<const xcb_gravity_notify_event_t&>(event);
  TrackedWindow* w = model.find(e.window);
  if (w != nullptr && !before(sequenceOf(event), w->placedAt) &&
      (w->placement.x != e.x || w->placement.y != e.y)) {
    w->placement.x = e.x;
    w->placement.y = e.y;
    model.changes.placed(e.window);
  }
}

void setMapped(ModelState& model, xcb_window_t window, std::uint32_t sequence, bool mapped) {
  TrackedWindow* w = model.find(window);
  if (w != nullptr && !before(sequence, w->placedAt) && w->placement.mapped != mapped) {
    w->placement.mapped = mapped;
    model.changes.windowsChanged();
  }
}

void handleMapNotify(ModelState& model, const xcb_generic_event_t& event) {
  setMapped(model, reinterpret_cast<const xcb_map_notify_event_t&>(event).window, sequenceOf(event),
            true);
}

void handleUnmapNotify(ModelState& model, const xcb_generic_event_t& event) {
  setMapped(model, reinterpret_cast<const xcb_unmap_notify_event_t&>(event).window,
            sequenceOf(event), false);
}

void handleCreateNotify(ModelState& model, const xcb_generic_event_t& event) {
  createdAgain(model, reinterpret_cast<const xcb_create_notify_event_t&>(event).window,
               sequenceOf(event));
}

void handleDestroyNotify(ModelState& model, const xcb_generic_event_t& event) {
  const xcb_window_t window = reinterpret_cast<const xcb_destroy_notify_event_t&>(event).window;
  const TrackedWindow* w = model.find(window);
  if (w != nullptr && !before(sequenceOf(event), w->placedAt)) {
    // The id may be given to a new window: see createdAgain.
    forget(model, window);
  }
}

void handleReparentNotify(ModelState& model, const xcb_generic_event_t& event) {
  const auto& e = reinterpret_cast<const xcb_reparent_notify_event_t&>(event);
  TrackedWindow* w = model.find(e.window);
  if (w == nullptr || before(sequenceOf(event), w->placedAt)) {
    return;
  }
  w->placement.parent = e.parent;
  w->placement.x = e.x;
  w->placement.y = e.y;
  model.structureChanged = true;
  model.changes.windowsChanged();
  if (model.isRoot(e.parent)) {
    return;
  }
  if (!w->isClient() && !w->selected) {
    // Moved off the root: the root no longer tells of it.
    w->selected = true;
    model.queueRead(e.window, *w, ReadReason::structure);
  }
  TrackedWindow& parent = model.windows[e.parent];
  if (!parent.placementKnown) {
    model.queueRead(e.parent, parent, ReadReason::structure);
  }
}

// One line a core event kind.
struct Handler {
  std::uint8_t type;
  void (*handle)(ModelState& model, const xcb_generic_event_t& event);
};
constexpr Handler handlers[] = {
    {0, handleError},
    {XCB_PROPERTY_NOTIFY, handlePropertyNotify},
    {XCB_CONFIGURE_NOTIFY, handleConfigureNotify},
    {XCB_GRAVITY_NOTIFY, handleGravityNotify},
    {XCB_MAP_NOTIFY, handleMapNotify},
    {XCB_UNMAP_NOTIFY, handleUnmapNotify},
    {XCB_CREATE_NOTIFY, handleCreateNotify},
    {XCB_DESTROY_NOTIFY, handleDestroyNotify},
    {XCB_REPARENT_NOTIFY, handleReparentNotify},
};

}  // namespace

void handleEvent(ModelState& model, const xcb_generic_event_t& event) {
  // Anyone can send any event: only what the server itself reports is believed.
  if ((event.response_type & 0x80) != 0) {
    return;
  }
  const std::uint8_t type = event.response_type & 0x7f;
  for (const Handler& h : handlers) {
    if (h.type == type) {
      h.handle(model, event);
      return;
    }
  }
  if (model.randrFirstEvent && (type == *model.randrFirstEvent + XCB_RANDR_SCREEN_CHANGE_NOTIFY ||
                                type == *model.randrFirstEvent + XCB_RANDR_NOTIFY)) {
    handleScreenChange(model);
  }
}

void EventDrain::drain(ModelState& model) {
  // Events already read (with the replies of a batch) come first: xcb_poll_for_queued_event
  // takes them and never reads. Then what the socket holds, until it is empty: libxcb's
  // xcb_poll_for_event reads the socket only when its queue is empty, one buffer (4 KiB, 128
  // events) a read, and gives nothing only when that read brought no whole event, that is when
  // the socket was empty (a read that would block). A short read is no such sign: the server
  // may be writing the rest at that very moment.
  //
  // An empty socket is not yet an empty server. A socket holds a few hundred events that come
  // one at a time; what did not fit stays with the server, which writes it on as the socket
  // drains, a moment behind each read. So a drain that read a buffer's worth or more asks the
  // server for a marker: it answers in order, and once its answer has come every event the
  // server had until then is queued here. A drain that read less found a socket that was
  // never full, and the server kept nothing back.
  //
  // The drain is bounded (drainBound), so that a client flooding the server with changes
  // cannot hold the tick: what is left stays in libxcb's queue, in the socket or with the
  // server, and is read first by the next drain. The marker, if still unanswered, is looked
  // for then.
  Connection& connection = *model.connection;
  const auto until = std::chrono::steady_clock::now() + drainBound;
  bool socketRead = false;
  bool answered = false;
  int fromSocket = 0;
  for (int handled = 0;; ++handled) {
    if (handled % eventsBetweenClockReads == eventsBetweenClockReads - 1 &&
        std::chrono::steady_clock::now() >= until) {
      return;
    }
    auto event = connection.queuedEvent();
    if (!event && marker_ && connection.markerAnswered(*marker_)) {
      marker_.reset();
      answered = true;
      event = connection.queuedEvent();
    }
    if (!event && !answered) {
      socketRead = true;
      event = connection.pollEvent();
    }
    if (event) {
      fromSocket += socketRead ? 1 : 0;
      handleEvent(model, *event);
      continue;
    }
    // Every event before the marker is handled, or the socket is empty.
    if (answered || !connection.usable()) {
      return;
    }
    if (!marker_) {
      if (fromSocket < eventsOfAFullRead) {
        return;
      }
      marker_ = connection.sendEventMarker();
      if (!marker_) {
        return;
      }
      continue;
    }
    if (std::chrono::steady_clock::now() >= until) {
      return;
    }
    connection.waitForInput(until);
  }
}

}  // namespace sf::platform::x11
