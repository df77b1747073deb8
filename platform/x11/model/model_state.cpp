/*
 * Keeps the bookkeeping behind the model: the queues of windows waiting for work, the slots of
 * client state, and the marks for what to read again. A queue entry counts only while the window's
 * own bit is set, so windows can be erased or served another way without searching the queues.
 */
#include "platform/x11/model/model_state.h"

#include <algorithm>

namespace sf::platform::x11 {

std::optional<std::pair<xcb_window_t, TrackedWindow*>> WindowQueue::pop(WindowMap& windows) {
  while (!ids_.empty()) {
    const xcb_window_t id = ids_.back();
    ids_.pop_back();
    const auto at = windows.find(id);
    // An id whose bit was cleared elsewhere and then queued again is in the list twice: the first
    // pop clears the bit, and the second entry is skipped.
    if (at != windows.end() && at->second.waits(queue_)) {
      at->second.queues &= static_cast<std::uint8_t>(~queue_);
      return std::make_pair(id, &at->second);
    }
  }
  return std::nullopt;
}

void WindowQueue::releaseIfEmpty() {
  if (ids_.empty() && ids_.capacity() > 0) {
    ids_ = {};
  }
}

// Both queues must use the same bit, since the windows' bits are left as they are.
void WindowQueue::takeAll(WindowQueue& other) {
  ids_.insert(ids_.end(), other.ids_.begin(), other.ids_.end());
  other.ids_ = {};
}

TrackedWindow* ModelState::find(xcb_window_t window) {
  const auto at = windows.find(window);
  return at == windows.end() ? nullptr : &at->second;
}

const TrackedWindow* ModelState::find(xcb_window_t window) const {
  const auto at = windows.find(window);
  return at == windows.end() ? nullptr : &at->second;
}

bool ModelState::isFollowed(xcb_window_t window) const {
  const TrackedWindow* w = find(window);
  return w != nullptr && w->isClient() && !followed.empty() &&
         state(*w).properties.className == followed;
}

void ModelState::makeClient(TrackedWindow& window) {
  if (window.isClient()) {
    return;
  }
  if (freeClientStates.empty()) {
    window.client = static_cast<std::uint32_t>(clientStates.size());
    clientStates.emplace_back();
  } else {
    window.client = freeClientStates.back();
    freeClientStates.pop_back();
  }
}

// The slot is blanked before it is freed, so reuse starts from nothing known. If slot 1 of 0 to 2
// is freed, the next client takes 1, not 3.
void ModelState::unmakeClient(TrackedWindow& window) {
  if (window.isClient()) {
    clientStates[window.client] = {};
    freeClientStates.push_back(window.client);
    window.client = TrackedWindow::noClient;
  }
}

void ModelState::queueRead(xcb_window_t id, TrackedWindow& window, ReadReason why) {
  // A window already waiting keeps its first reason; this has to be checked before push sets the
  // bit.
  if (!window.waits(TrackedWindow::toRead)) {
    window.readReason = why;
  }
  toRead.push(id, window);
}

void ModelState::markRootStale(ReadReason why) {
  rootStale.fill(true);
  rootReason.fill(why);
  monitorsStale = true;
  rootSizeStale = true;
  screenReason = why;
}

bool ModelState::rootPropertyStale() const {
  return std::find(rootStale.begin(), rootStale.end(), true) != rootStale.end();
}

}  // namespace sf::platform::x11
