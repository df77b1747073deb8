#include "platform/x11/window_list.h"

#include <string>

#include "platform/services.h"

namespace sf::platform::x11 {

namespace {

Value bounds(const ClientWindow& w, const RootGeometry& g, const Rect& primary) {
  const auto [left, right, top, bottom] = w.extents;
  const double border = g.border;
  // The position kept is the client area's, inside the window's own border.
  const double x = static_cast<double>(g.x) - border - left;
  const double y = static_cast<double>(g.y) - border - top;
  return Value::Dictionary{
      {"X", x - primary.x},
      {"Y", y - primary.y},
      {"Width", static_cast<double>(g.width) + 2 * border + left + right},
      {"Height", static_cast<double>(g.height) + 2 * border + top + bottom},
  };
}

}  // namespace

Value windowList(const DesktopModel& model) {
  const Rect primary = model.monitors().empty() ? Rect{} : model.monitors().front();
  // The property lists the windows bottom to top.
  const auto& stacking = model.stackingList();
  Value::Array entries;
  entries.reserve(stacking.size());
  for (auto it = stacking.rbegin(); it != stacking.rend(); ++it) {
    const ClientWindow* w = model.client(*it);
    // A window that went away since the list was read is no longer in the model.
    if (w == nullptr || w->hidden || !w->typeLayer) {
      continue;
    }
    const auto geometry = model.rootGeometry(*it);
    if (!geometry || !geometry->viewable) {
      continue;
    }
    const std::int64_t layer =
        *w->typeLayer == normalLayer && w->above ? aboveLayer : *w->typeLayer;
    Value::Dictionary entry;
    entry.emplace(windowLayerKey, Value(layer));
    entry.emplace(windowBoundsKey, bounds(*w, *geometry, primary));
    if (w->pid) {
      entry.emplace(windowOwnerPidKey, Value(std::int64_t{*w->pid}));
    }
    // Built in place: GCC 12 misreads a moved temporary Value as uninitialized at -O2.
    entries.emplace_back(std::move(entry));
  }
  return entries;
}

}  // namespace sf::platform::x11
