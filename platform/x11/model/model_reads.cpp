/*
 * Sends the model's reads without waiting for their answers, and applies the replies when the
 * batch is taken. Sending a read clears the mark or queue entry that asked for it and notes the
 * request's sequence number, which later dates or matches the reply. Root replies are applied
 * first, then placements, then properties, and the lists are gone over last. Replies can queue
 * more work: a window whose parent is unknown queues that parent, so a chain of frames is learnt
 * one level at a time until it reaches the root.
 */
#include "platform/x11/model/model_reads.h"

#include <vector>

#include "platform/x11/model/window_membership.h"
#include "platform/x11/properties/property_decoders.h"
#include "platform/x11/reply.h"

namespace sf::platform::x11 {

namespace {

constexpr std::uint32_t clientEvents =
    XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
constexpr std::uint32_t frameEvents = XCB_EVENT_MASK_STRUCTURE_NOTIFY;

constexpr std::size_t fullLengthReadsPerBatch = 4;  // so at most 4 MiB of them at once

void takeRootReplies(ModelState& model, Batch& batch) {
  xcb_connection_t* c = model.connection->get();
  for (const auto& r : batch.root) {
    const auto reply = takeReply(xcb_get_property_reply(c, r.cookie, nullptr));
    model.properties.of(r.property).update(model, reply.get(), r.tail);
  }
  if (batch.monitors) {
    auto monitors = batch.monitors->monitors();
    if (monitors != model.monitors) {
      model.monitors = std::move(monitors);
      model.changes.screensChanged();
    }
  }
  if (batch.rootGeometry) {
    const auto reply = takeReply(xcb_get_geometry_reply(c, *batch.rootGeometry, nullptr));
    std::optional<std::pair<std::uint32_t, std::uint32_t>> size;
    if (reply) {
      size.emplace(reply->width, reply->height);
    }
    // A failed reply leaves the size empty, so going from a known size to none, or back, counts as
    // a change too.
    if (size != model.rootSize) {
      model.rootSize = size;
      model.changes.screensChanged();
    }
  }
}

void takePlacementReplies(ModelState& model, Batch& batch) {
  xcb_connection_t* c = model.connection->get();
  for (const auto& r : batch.placements) {
    // All three replies are taken before anything is checked: one left untaken would stay held in
    // the connection.
    const auto geometry = takeReply(xcb_get_geometry_reply(c, r.geometry, nullptr));
    const auto attributes = takeReply(xcb_get_window_attributes_reply(c, r.attributes, nullptr));
    const auto tree = takeReply(xcb_query_tree_reply(c, r.tree, nullptr));
    TrackedWindow* w = model.find(r.window);
    if (w == nullptr) {
      continue;
    }
    if (!geometry || !attributes || !tree) {
      // Gone, or never a window: kept out of the model until a list names it again.
      forget(model, r.window);
      continue;
    }
    // A window that moved to another parent may leave windows around it unused.
    model.structureChanged =
        model.structureChanged || (w->placementKnown && w->placement.parent != tree->parent);
    const Placement placement{tree->parent,
                              geometry->x,
                              geometry->y,
                              geometry->width,
                              geometry->height,
                              geometry->border_width,
                              attributes->map_state != XCB_MAP_STATE_UNMAPPED};
    // A first placement, a new parent or a change of mapping is reported as a change of the
    // windows; a plain move or resize only as that window's placement. So x going from 10 to 30
    // gives placed(), but the same move with the window also becoming mapped gives
    // windowsChanged() alone.
    if (!w->placementKnown || placement.parent != w->placement.parent ||
        placement.mapped != w->placement.mapped) {
      model.changes.windowsChanged();
    } else if (placement != w->placement) {
      model.changes.placed(r.window);
    }
    w->placement = placement;
    w->placedAt = r.sequence;
    w->placementKnown = true;
    if (!model.isRoot(tree->parent)) {
      const ReadReason why = w->readReason;
      // The flag is set before the window is queued, so the reply to the second read finds it set
      // and does not queue a third.
      if (!w->isClient() && !w->selected) {
        // A frame that is not itself on the root: the root's events do not tell of it, its
        // own do. Selected, then read again.
        w->selected = true;
        model.queueRead(r.window, *w, why);
      }
      // The parent gets an entry with no placement yet, and its own reply brings in the next
      // window out. It is counted under the same reason as the window that led to it.
      if (model.find(tree->parent) == nullptr) {
        model.queueRead(tree->parent, model.windows[tree->parent], why);
      }
    }
  }
}

void takePropertyReplies(ModelState& model, Batch& batch) {
  xcb_connection_t* c = model.connection->get();
  for (const auto& r : batch.properties) {
    const auto reply = takeReply(xcb_get_property_reply(c, r.cookie, nullptr));
    TrackedWindow* w = model.find(r.window);
    const auto index = static_cast<std::size_t>(r.property);
    // Only the latest read of a property counts. If it was asked for at 200 and again at 230,
    // readAt holds 230 and the reply to 200 is dropped. The check also drops replies for a window
    // that is no longer a client.
    if (w != nullptr && w->isClient() && model.state(*w).readAt[index] == r.cookie.sequence) {
      const ClientPropertyRead& read = model.properties.of(r.property);
      read.update(model, r.window, *w, reply.get(),
                  !r.fullLength && cutShort(reply.get(), read.type));
    }
  }
}

}  // namespace

void addRootReads(ModelState& model, Batch& batch) {
  xcb_connection_t* c = model.connection->get();
  const xcb_window_t root = model.connection->root();
  for (const RootPropertyRead& p : model.properties.rootProperties()) {
    const auto index = static_cast<std::size_t>(p.property);
    if (!model.rootStale[index]) {
      continue;
    }
    // Cleared when the request is sent, not when the reply comes: a change seen in between marks
    // the property again, and that mark must outlive this reply.
    model.rootStale[index] = false;
    // The offset counts units of four bytes, one window id each: a tailFrom of 1024 skips the
    // first 1024 ids and the reply is taken as a tail. With no tailFrom the list is read from its
    // start.
    const std::uint32_t offset =
        p.property == RootProperty::stackingList ? model.stackingList.tailFrom.value_or(0) : 0;
    const auto cookie = xcb_get_property_unchecked(c, 0, root, p.atom, p.type, offset, p.values);
    model.rootReadAt[index] = cookie.sequence;
    batch.root.push_back({p.property, cookie, offset != 0});
    countX11Read(ReadKind::root, model.rootReason[index]);
  }
  if (model.monitorsStale) {
    model.monitorsStale = false;
    batch.monitors.emplace(*model.connection);
    countX11Read(ReadKind::root, model.screenReason);
  }
  if (model.rootSizeStale) {
    model.rootSizeStale = false;
    batch.rootGeometry = xcb_get_geometry_unchecked(c, root);
    countX11Read(ReadKind::root, model.screenReason);
  }
}

void addWindowReads(ModelState& model, Batch& batch) {
  xcb_connection_t* c = model.connection->get();
  while (batch.placements.size() < windowsPerBatch) {
    const auto next = model.toRead.pop(model.windows);
    if (!next) {
      break;
    }
    const auto [id, w] = *next;
    std::uint32_t sequence = 0;
    if (w->isClient() || w->selected) {
      const std::uint32_t mask = w->isClient() ? clientEvents : frameEvents;
      // The server handles a connection's requests in order, so a selection sent ahead of the
      // reads covers any change made after them.
      sequence = xcb_change_window_attributes(c, id, XCB_CW_EVENT_MASK, &mask).sequence;
      w->selected = true;
    }
    const auto geometry = xcb_get_geometry_unchecked(c, id);
    // Dated by the selection where there is one. With the selection at 100 and the geometry at
    // 101, an event sent between them carries 100, which is not before 100 but would be before 101
    // and so look older than the read.
    batch.placements.push_back({id, sequence != 0 ? sequence : geometry.sequence, geometry,
                                xcb_get_window_attributes_unchecked(c, id),
                                xcb_query_tree_unchecked(c, id)});
    countX11Read(ReadKind::window, w->readReason);
    if (w->isClient()) {
      ClientState& client = model.state(*w);
      client.stale.fill(true);
      client.fullLength.fill(false);
      client.propertyReason = w->readReason;
      model.toReread.push(id, *w);
    }
  }
}

// The limit is checked once a window, so a batch can end a little over it: a client with two stale
// properties, popped at one below the limit, leaves the batch one above.
void addPropertyRereads(ModelState& model, Batch& batch) {
  std::size_t fullLengthReads = 0;
  std::vector<xcb_window_t> deferred;
  while (batch.properties.size() < propertyReadsPerBatch) {
    const auto next = model.toReread.pop(model.windows);
    if (!next) {
      break;
    }
    const auto [id, w] = *next;
    if (!w->isClient()) {
      continue;
    }
    const ClientState& client = model.state(*w);
    bool left = false;
    for (std::size_t index = 0; index < clientPropertyCount; ++index) {
      if (!client.stale[index]) {
        continue;
      }
      const bool fullLength = client.fullLength[index];
      // Past the cap the property stays stale, while the client's short reads still go out in this
      // batch.
      if (fullLength && fullLengthReads == fullLengthReadsPerBatch) {
        left = true;
        continue;
      }
      fullLengthReads += fullLength ? 1 : 0;
      readProperty(model, batch, id, *w, static_cast<ClientProperty>(index));
    }
    if (left) {
      deferred.push_back(id);
    }
  }
  // Queued again only after the loop. The queue gives back the last one pushed, so pushing inside
  // the loop would pop the same client again at once, with nothing it may read, without end.
  for (const xcb_window_t id : deferred) {
    model.toReread.push(id, model.windows.at(id));
  }
}

void readProperty(ModelState& model, Batch& batch, xcb_window_t id, TrackedWindow& window,
                  ClientProperty property) {
  const ClientPropertyRead& read = model.properties.of(property);
  const auto index = static_cast<std::size_t>(property);
  ClientState& client = model.state(window);
  const bool fullLength = client.fullLength[index];
  // The protocol counts the length in units of four bytes, so 4096 bytes are asked for as 1024.
  const std::uint32_t values = fullLength ? maxPropertyBytes / 4 : read.firstValues;
  const auto cookie =
      xcb_get_property_unchecked(model.connection->get(), 0, id, read.atom, read.type, 0, values);
  client.stale[index] = false;
  client.readAt[index] = cookie.sequence;
  countX11Read(ReadKind::property, client.propertyReason);
  batch.properties.push_back({id, cookie, property, fullLength});
}

// The lists are gone over once, after every reply of the batch is applied, however many of the
// root's reads differed.
void takeReplies(ModelState& model, Batch& batch, WindowQueue& newClients) {
  takeRootReplies(model, batch);
  takePlacementReplies(model, batch);
  takePropertyReplies(model, batch);
  if (model.listsDiffer) {
    listsChanged(model, newClients);
  }
}

}  // namespace sf::platform::x11
