#include "platform/x11/model/first_read.h"

#include <unordered_set>

#include "platform/x11/model/model_reads.h"

namespace sf::platform::x11 {

void FirstReadPlan::addLooks(ModelState& model, Batch& batch) {
  while (batch.properties.size() + 2 <= propertyReadsPerBatch) {
    const auto next = looks_.pop(model.windows);
    if (!next) {
      break;
    }
    const auto [id, w] = *next;
    if (!w->isClient()) {
      continue;
    }
    deferred_.push(id, *w);
    ClientState& client = model.state(*w);
    client.propertyReason = ReadReason::firstRead;
    for (const ClientProperty p : {ClientProperty::wmClass, ClientProperty::pid}) {
      client.fullLength[static_cast<std::size_t>(p)] = false;
      readProperty(model, batch, id, *w, p);
    }
  }
  looks_.releaseIfEmpty();
}

void FirstReadPlan::readFollowedNow(ModelState& model) {
  model.followedChanged = false;
  if (deferred_.empty()) {
    return;
  }
  // The processes of the followed application, whichever of their windows names them.
  std::unordered_set<std::uint32_t> processes;
  for (const xcb_window_t id : model.followedWindows) {
    if (model.isFollowed(id)) {
      if (const auto& pid = model.state(*model.find(id)).properties.pid) {
        processes.insert(*pid);
      }
    }
  }
  for (const xcb_window_t id : deferred_.ids()) {
    TrackedWindow* w = model.find(id);
    if (w == nullptr || !w->waits(TrackedWindow::deferred) || !w->isClient()) {
      continue;
    }
    const ClientWindow& p = model.state(*w).properties;
    if ((!model.followed.empty() && p.className == model.followed) ||
        (p.pid && processes.count(*p.pid) != 0) || model.activeWindow == id) {
      w->queues &= static_cast<std::uint8_t>(~TrackedWindow::deferred);
      model.queueRead(id, *w, model.changeReason());
    }
  }
}

void FirstReadPlan::takeDeferred(ModelState& model) {
  for (std::size_t taken = 0; taken < windowsPerBatch; ++taken) {
    const auto next = deferred_.pop(model.windows);
    if (!next) {
      break;
    }
    model.queueRead(next->first, *next->second, ReadReason::slice);
  }
  // The queue of a crowded desktop is large: its memory goes back.
  deferred_.releaseIfEmpty();
}

void FirstReadPlan::rootSelected(Clock::time_point now, Clock::duration took) {
  // What was read before the selection is read again by the first slice, a period after this
  // read however long it took.
  rereadAfterSelection_ = true;
  lastSlice_ = now + took;
}

std::optional<FirstReadPlan::Clock::time_point> FirstReadPlan::sliceDue(ModelState& model,
                                                                        Clock::time_point now) {
  if (!pending() || now - lastSlice_ < slicePeriod) {
    return std::nullopt;
  }
  lastSlice_ = now;
  if (rereadAfterSelection_) {
    // The root and every window read whole (the deferred ones are read after it anyway),
    // and the named ids that were no windows: one created before the root's selection came
    // with no CreateNotify.
    rereadAfterSelection_ = false;
    model.markRootStale(ReadReason::rereadAfterSelect);
    for (auto& [id, w] : model.windows) {
      if (w.placementKnown) {
        model.queueRead(id, w, ReadReason::rereadAfterSelect);
      }
    }
    for (const xcb_window_t id : model.vanishedClients) {
      TrackedWindow& w = model.windows[id];
      model.makeClient(w);
      model.queueRead(id, w, ReadReason::rereadAfterSelect);
    }
    model.vanishedClients.clear();
  }
  return Clock::now() + deferredSlice;
}

}  // namespace sf::platform::x11
