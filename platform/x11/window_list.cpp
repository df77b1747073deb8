#include "platform/x11/window_list.h"

#include <algorithm>
#include <string>

#include "platform/services.h"

namespace sf::platform::x11 {

namespace {

// The frame the user sees: the client area grown by its border and _NET_FRAME_EXTENTS, from the
// primary monitor's top-left corner.
Rect frame(const ClientWindow& w, const RootGeometry& g, const Rect& primary) {
  const auto [left, right, top, bottom] = w.extents;
  const double border = g.border;
  // The position kept is the client area's, inside the window's own border.
  const double x = static_cast<double>(g.x) - border - left;
  const double y = static_cast<double>(g.y) - border - top;
  return {x - primary.x, y - primary.y, static_cast<double>(g.width) + 2 * border + left + right,
          static_cast<double>(g.height) + 2 * border + top + bottom};
}

Value bounds(const Rect& r) {
  return Value::Dictionary{{"X", r.x}, {"Y", r.y}, {"Width", r.width}, {"Height", r.height}};
}

// Sets the bounds of an entry that neither shares with a reader nor shares its bounds, where
// they are: a moved window's entry made again without allocating. False when it cannot be.
bool setBounds(Value& entry, const Rect& r) {
  Value::Dictionary* members = entry.unsharedDictionary();
  const auto at =
      members != nullptr ? members->find(windowBoundsKey) : Value::Dictionary::iterator{};
  Value::Dictionary* values =
      members != nullptr && at != members->end() ? at->second.unsharedDictionary() : nullptr;
  if (values == nullptr || values->size() != 4) {
    return false;
  }
  for (auto& [key, value] : *values) {
    value = key == "X" ? r.x : key == "Y" ? r.y : key == "Width" ? r.width : r.height;
  }
  return true;
}

Rect primaryMonitor(const DesktopModel& model) {
  return model.monitors().empty() ? Rect{} : model.monitors().front();
}

// The entry of one listed window; nothing when it is not on screen (or no longer known).
std::optional<Value> entry(const DesktopModel& model, xcb_window_t id, const Rect& primary) {
  const ClientWindow* w = model.client(id);
  // A window that went away since the list was read is no longer in the model.
  if (w == nullptr || w->hidden || !w->typeLayer) {
    return std::nullopt;
  }
  const auto geometry = model.rootGeometry(id);
  if (!geometry || !geometry->viewable) {
    return std::nullopt;
  }
  const std::int64_t layer = *w->typeLayer == normalLayer && w->above ? aboveLayer : *w->typeLayer;
  Value::Dictionary members;
  members.emplace(windowLayerKey, Value(layer));
  members.emplace(windowBoundsKey, bounds(frame(*w, *geometry, primary)));
  if (w->pid) {
    members.emplace(windowOwnerPidKey, Value(std::int64_t{*w->pid}));
  }
  return Value(std::move(members));
}

}  // namespace

Value WindowListCache::windowList(const DesktopModel& model) {
  const ModelChanges& changes = model.changes();
  if (windows_ != changes.windows() || screens_ != changes.screens()) {
    rebuild(model);
  } else if (placements_ != changes.placements()) {
    const auto placed = changes.placedSince(placements_);
    if (!placed || !replaceMoved(model, *placed)) {
      rebuild(model);
    }
  }
  windows_ = changes.windows();
  screens_ = changes.screens();
  placements_ = changes.placements();
  return list_;
}

Value WindowListCache::describedWindowList(const DesktopModel& model) {
  const Value list = windowList(model);
  const Value::Array* entries = list.array();
  Value::Array described;
  for (std::size_t i = 0; entries != nullptr && i < entries->size(); ++i) {
    Value::Dictionary members = *(*entries)[i].dictionary();
    const ClientWindow* w = model.client(clients_[i]);
    members.emplace(windowClassKey, w != nullptr && w->className ? Value(*w->className) : Value());
    described.emplace_back(std::move(members));
  }
  return Value(std::move(described));
}

void WindowListCache::clear() {
  windows_.reset();
  clients_.clear();
  around_.clear();
  list_ = Value();
}

void WindowListCache::rebuild(const DesktopModel& model) {
  const Rect primary = primaryMonitor(model);
  // The property lists the windows bottom to top.
  const auto& stacking = model.stackingList();
  clients_.clear();
  around_.clear();
  Value::Array values;
  for (auto it = stacking.rbegin(); it != stacking.rend(); ++it) {
    auto e = entry(model, *it, primary);
    if (!e) {
      continue;
    }
    const auto index = static_cast<std::uint32_t>(values.size());
    values.emplace_back(std::move(*e));
    clients_.push_back(*it);
    // The windows it lies in stay the same until a window is reparented, which rebuilds all.
    model.forEachWindowAround(*it, [&](xcb_window_t at) { around_.push_back({at, index}); });
  }
  std::sort(around_.begin(), around_.end());
  list_ = Value(std::move(values));
}

// Only windows moved: the same windows are listed in the same order, and the entries of those
// inside a moved window are made again. False when an entry can no longer be made, which only a
// change of another kind explains.
bool WindowListCache::replaceMoved(const DesktopModel& model,
                                   const std::vector<xcb_window_t>& placed) {
  std::vector<std::uint32_t> moved;
  for (const xcb_window_t window : placed) {
    auto at = std::lower_bound(around_.begin(), around_.end(), Around{window, 0});
    for (; at != around_.end() && at->window == window; ++at) {
      if (std::find(moved.begin(), moved.end(), at->entry) == moved.end()) {
        moved.push_back(at->entry);
      }
    }
  }
  if (moved.empty()) {
    return true;
  }
  const Rect primary = primaryMonitor(model);
  // The list given out last time is usually no longer held by anyone, and is then changed in
  // place; otherwise it is copied, its entries shared.
  Value::Array* values = list_.unsharedArray();
  Value::Array copy;
  if (values == nullptr) {
    copy = *list_.array();
    values = &copy;
  }
  for (const std::uint32_t index : moved) {
    const xcb_window_t client = clients_[index];
    const ClientWindow* w = model.client(client);
    const auto geometry = model.rootGeometry(client);
    if (w != nullptr && geometry && setBounds((*values)[index], frame(*w, *geometry, primary))) {
      continue;
    }
    auto made = entry(model, client, primary);
    if (!made) {
      return false;
    }
    (*values)[index] = std::move(*made);
  }
  if (values == &copy) {
    list_ = Value(std::move(copy));
  }
  return true;
}

}  // namespace sf::platform::x11
