#include "platform/x11/model/window_membership.h"

#include <unordered_set>

namespace sf::platform::x11 {

void listsChanged(ModelState& model, WindowQueue& newClients) {
  model.listsDiffer = false;
  std::unordered_set<xcb_window_t> named;
  named.reserve(model.clientList.windows.size() + model.stackingList.windows.size() + 1);
  named.insert(model.clientList.windows.begin(), model.clientList.windows.end());
  named.insert(model.stackingList.windows.begin(), model.stackingList.windows.end());
  if (model.activeWindow) {
    named.insert(*model.activeWindow);
  }
  // None names no window, and the root is no client: its events are selected for the root's
  // own sake.
  named.erase(XCB_NONE);
  named.erase(model.connection->root());
  for (auto& [id, w] : model.windows) {
    if (w.isClient() && named.count(id) == 0) {
      model.unmakeClient(w);
      model.structureChanged = true;
      model.changes.windowsChanged();
    }
  }
  // A vanished client no longer named is let go; one still named waits for its id's creation.
  std::erase_if(model.vanishedClients, [&named](xcb_window_t id) { return named.count(id) == 0; });
  for (const xcb_window_t id : named) {
    if (model.vanishedClients.count(id) != 0) {
      continue;
    }
    TrackedWindow& w = model.windows[id];
    if (!w.isClient()) {
      // New, or known so far only as a window around a client: read as a client.
      model.makeClient(w);
      if (!w.waits(TrackedWindow::toRead)) {
        w.readReason = model.changeReason();
      }
      newClients.push(id, w);
      model.changes.windowsChanged();
    }
  }
}

void collectUnused(ModelState& model) {
  model.structureChanged = false;
  std::unordered_set<xcb_window_t> needed;
  for (const auto& [id, w] : model.windows) {
    if (w.isClient()) {
      // Each window once: a walk that reaches one already needed has been out from there.
      walkOut(model, id, [&needed](xcb_window_t at, const TrackedWindow& around) {
        return needed.insert(at).second && around.placementKnown;
      });
    }
  }
  for (auto it = model.windows.begin(); it != model.windows.end();) {
    // A window waiting for its first read is kept: it was asked for.
    if (needed.count(it->first) != 0 ||
        (it->second.waits(TrackedWindow::toRead) && !it->second.placementKnown)) {
      ++it;
      continue;
    }
    if (it->second.selected) {
      // Its events are no longer wanted. The window may be gone: an error then comes as an
      // event, and is passed over.
      const std::uint32_t none = 0;
      xcb_change_window_attributes(model.connection->get(), it->first, XCB_CW_EVENT_MASK, &none);
      model.unflushed = true;
    }
    model.unmakeClient(it->second);
    it = model.windows.erase(it);
    model.changes.windowsChanged();
  }
}

void forget(ModelState& model, xcb_window_t window) {
  const auto at = model.windows.find(window);
  if (at == model.windows.end()) {
    return;
  }
  if (at->second.isClient()) {
    // Still named by the lists, most likely.
    model.vanishedClients.insert(window);
    model.unmakeClient(at->second);
  }
  model.windows.erase(at);
  model.structureChanged = true;
  model.changes.windowsChanged();
}

void createdAgain(ModelState& model, xcb_window_t window, std::uint32_t sequence) {
  if (const TrackedWindow* w = model.find(window); w != nullptr) {
    if (!w->isClient() || w->waits(TrackedWindow::toRead) || before(sequence, w->placedAt)) {
      return;
    }
    // Created after the read of what was known under its id, so that window is gone.
    forget(model, window);
  }
  if (model.vanishedClients.erase(window) == 0) {
    return;  // a window no list names, or one read since
  }
  TrackedWindow& created = model.windows[window];
  model.makeClient(created);
  model.queueRead(window, created, ReadReason::structure);
  model.changes.windowsChanged();
}

}  // namespace sf::platform::x11
