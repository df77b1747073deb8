#include "platform/x11/screens.h"

#include <optional>
#include <span>

#include "platform/x11/properties.h"

namespace sf::platform::x11 {

namespace {

// The current desktop's work area, in root coordinates.
std::optional<Rect> workArea(const xcb_get_property_reply_t* currentDesktop,
                             const xcb_get_property_reply_t* workAreas) {
  const std::uint32_t desktop = firstValue32(currentDesktop, XCB_ATOM_CARDINAL).value_or(0);
  const Values32 values = values32(workAreas, XCB_ATOM_CARDINAL);
  if (desktop >= values.size() / 4) {
    return std::nullopt;
  }
  const std::size_t at = std::size_t{desktop} * 4;
  return Rect{static_cast<double>(values[at]), static_cast<double>(values[at + 1]),
              static_cast<double>(values[at + 2]), static_cast<double>(values[at + 3])};
}

}  // namespace

Rect bottomLeftSpace(const Rect& rootRect, const Rect& primary) {
  return {rootRect.x - primary.x, primary.maxY() - rootRect.maxY(), rootRect.width,
          rootRect.height};
}

std::vector<Screen> screens(const Snapshot& snapshot) {
  std::span<const Rect> monitors(snapshot.monitors());
  Rect wholeRoot;
  if (monitors.empty()) {
    const xcb_get_geometry_reply_t* root = snapshot.rootGeometry();
    if (root == nullptr || root->width == 0 || root->height == 0) {
      return {};
    }
    wholeRoot = {0, 0, static_cast<double>(root->width), static_cast<double>(root->height)};
    monitors = std::span<const Rect>(&wholeRoot, 1);
  }

  const auto area = workArea(snapshot.currentDesktop(), snapshot.workAreas());
  const Rect& primary = monitors.front();
  std::vector<Screen> result;
  result.reserve(monitors.size());
  for (const Rect& monitor : monitors) {
    const auto visible = area ? intersection(monitor, *area) : std::nullopt;
    result.push_back(
        {bottomLeftSpace(monitor, primary), bottomLeftSpace(visible.value_or(monitor), primary)});
  }
  return result;
}

}  // namespace sf::platform::x11
