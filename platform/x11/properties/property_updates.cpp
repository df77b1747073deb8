/*
 * Applies each property reply to one shared ModelState, reporting a change only where the new
 * value differs from the held one. A client update that a cut reply cannot settle writes nothing
 * and queues the window for a longer read, so the old value stands meanwhile. The two window lists
 * go through updateList, which can put off its update in the same way by marking the root property
 * stale. Updates that touch the lists or the followed application also raise listsDiffer or
 * followedChanged, which are set here but not cleared.
 */
#include "platform/x11/properties/property_updates.h"

#include <algorithm>

#include "platform/x11/model/model_state.h"
#include "platform/x11/properties/property_decoders.h"
#include "platform/x11/properties/property_values.h"

namespace sf::platform::x11 {

namespace {

// A reply cut short by the length first asked for: read again at full length.
void readAtFullLength(ModelState& model, xcb_window_t id, TrackedWindow& window,
                      ClientProperty property) {
  const auto index = static_cast<std::size_t>(property);
  ClientState& client = model.state(window);
  // Both flags are kept per property, so the window's other properties are not read again on this
  // one's account.
  client.fullLength[index] = true;
  client.stale[index] = true;
  model.toReread.push(id, window);
}

// Sets a member, counting the change when the value is new.
template <class T, class V>
void set(ModelState& model, T& member, V&& value) {
  // Comparing first keeps a repeated reply from counting as a change.
  if (member != value) {
    member = std::forward<V>(value);
    model.changes.windowsChanged();
  }
}

// With tail set, the reply holds the list from list.tailFrom on, not from its start. Each early
// return leaves the windows already held in place.
void updateList(ModelState& model, RootProperty property, const xcb_get_property_reply_t* reply,
                bool tail) {
  const bool stacking = property == RootProperty::stackingList;
  WindowList& list = stacking ? model.stackingList : model.clientList;
  const auto index = static_cast<std::size_t>(property);
  const Values32 values = values32(reply, XCB_ATOM_WINDOW);
  // Windows received plus those left on the server: 100 received with 80 bytes after them make
  // 120. A missing reply counts as none, since bytes_after cannot be read from it.
  const std::uint64_t total = values.size() + (reply != nullptr ? reply->bytes_after / 4 : 0);
  // The test for values matters because the server answers a property of another type with no
  // value but with its whole size in bytes_after, which would look like a long list.
  if (stacking && !tail && !values.empty() && total > maxListedWindows) {
    // Longer than what is kept: its end, the top, is read next, from where the kept part
    // starts.
    list.tailFrom = static_cast<std::uint32_t>(total - maxListedWindows);
    // A stacking list 10 windows longer than maxListedWindows gets tailFrom 10, which skips the 10
    // lowest windows.
    model.rootStale[index] = true;
    return;
  }
  if (tail && values.empty()) {
    // Shorter by now than where its end was to be read from: read it again from the start.
    list.tailFrom.reset();
    // An empty tail does not show that the list is empty, so the held windows are not replaced by
    // it.
    model.rootStale[index] = true;
    return;
  }
  list.tailFrom.reset();
  // The client list keeps its start: what it lacks of the top is in the stacking list.
  const bool cut = tail || (!values.empty() && total > values.size());
  // Reported apart from the windows, because the list can become cut, or stop being so, while the
  // kept windows stay equal and the function returns just below.
  if (cut != list.cut) {
    list.cut = cut;
    model.changes.windowsChanged();
  }
  // The raw reply is compared first, so an unchanged list is not decoded into a new vector.
  if (sameWindowList(reply, list.windows)) {
    return;
  }
  auto windows = decodeWindowList(reply, stacking);
  if (windows != list.windows) {
    list.windows = std::move(windows);
    model.listsDiffer = true;
    model.changes.windowsChanged();
  }
}

}  // namespace

void updateClassName(ModelState& model, xcb_window_t id, TrackedWindow& window,
                     const xcb_get_property_reply_t* reply, bool cut) {
  // The result is nested: the outer optional is empty when a cut reply does not settle the class,
  // the inner one when the window has no class.
  const auto name = decodeClassName(reply, cut);
  if (!name) {
    readAtFullLength(model, id, window, ClientProperty::wmClass);
    return;
  }
  std::optional<std::string>& className = model.state(window).properties.className;
  // Taken before className is written, as the last line compares it with the result after the
  // write.
  const bool wasFollowed = className == model.followed;
  // With a class in the reply, the held one must differ from it; with none, a change needs a class
  // to remove.
  if (*name ? className != **name : className.has_value()) {
    className.reset();
    if (*name) {
      className.emplace(**name);
    }
    model.changes.windowsChanged();
  }
  // Asked after the new class is stored. The search keeps an id from being listed twice when its
  // class is read again.
  if (model.isFollowed(id) && std::find(model.followedWindows.begin(), model.followedWindows.end(),
                                        id) == model.followedWindows.end()) {
    model.followedWindows.push_back(id);
  }
  // Joined with the earlier flag, so a change noted by a previous update is not lost when this one
  // changes nothing.
  model.followedChanged = model.followedChanged || wasFollowed != (className == model.followed);
}

void updatePid(ModelState& model, xcb_window_t /*id*/, TrackedWindow& window,
               const xcb_get_property_reply_t* reply, bool /*cut*/) {
  const auto pid = decodePid(reply);
  ClientWindow& properties = model.state(window).properties;
  // Must come before set(), which overwrites the pid that this compares with.
  model.followedChanged = model.followedChanged || pid != properties.pid;
  set(model, properties.pid, pid);
}

void updateWindowType(ModelState& model, xcb_window_t id, TrackedWindow& window,
                      const xcb_get_property_reply_t* reply, bool cut) {
  const auto layer = decodeTypeLayer(model.connection->atoms(), reply, cut);
  // No layer here means undecided, not a default layer: the held one stays until the full read.
  if (!layer) {
    readAtFullLength(model, id, window, ClientProperty::type);
    return;
  }
  set(model, model.state(window).properties.typeLayer, *layer);
}

void updateWindowState(ModelState& model, xcb_window_t id, TrackedWindow& window,
                       const xcb_get_property_reply_t* reply, bool cut) {
  const auto state = decodeState(model.connection->atoms(), reply, cut);
  if (!state) {
    readAtFullLength(model, id, window, ClientProperty::state);
    return;
  }
  // The two members are compared separately, so a reply that changes only one leaves the other
  // alone.
  ClientWindow& properties = model.state(window).properties;
  set(model, properties.hidden, state->hidden);
  set(model, properties.above, state->above);
}

void updateFrameExtents(ModelState& model, xcb_window_t id, TrackedWindow& window,
                        const xcb_get_property_reply_t* reply, bool /*cut*/) {
  const auto extents = decodeFrameExtents(reply);
  ClientWindow& properties = model.state(window).properties;
  if (extents != properties.extents) {
    properties.extents = extents;
    // Reported as a placement of this one window, not as a change of the window set.
    model.changes.placed(id);
  }
}

void updateClientList(ModelState& model, const xcb_get_property_reply_t* reply, bool tail) {
  updateList(model, RootProperty::clientList, reply, tail);
}

void updateStackingList(ModelState& model, const xcb_get_property_reply_t* reply, bool tail) {
  updateList(model, RootProperty::stackingList, reply, tail);
}

void updateActiveWindow(ModelState& model, const xcb_get_property_reply_t* reply, bool /*tail*/) {
  const auto active = decodeWindow(reply);
  // Treated like a changed list, and followedChanged is raised whatever the class of the window
  // is.
  if (active != model.activeWindow) {
    model.activeWindow = active;
    model.listsDiffer = true;
    model.followedChanged = true;
    model.changes.windowsChanged();
  }
}

void updateCurrentDesktop(ModelState& model, const xcb_get_property_reply_t* reply, bool /*tail*/) {
  const auto desktop = decodeCardinal(reply);
  // A desktop switch counts as a screen change because the desktop chooses the work area: going
  // from 1 to 2 moves from values 4 to 7 to values 8 to 11.
  if (desktop != model.currentDesktop) {
    model.currentDesktop = desktop;
    model.changes.screensChanged();
  }
}

void updateWorkAreas(ModelState& model, const xcb_get_property_reply_t* reply, bool /*tail*/) {
  auto areas = decodeCardinals(reply);
  // The values of all desktops are compared together, so a change on a desktop other than the
  // current one is reported too.
  if (areas != model.workAreas) {
    model.workAreas = std::move(areas);
    model.changes.screensChanged();
  }
}

}  // namespace sf::platform::x11
