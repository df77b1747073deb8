/*
 * Turns one read of the desktop into screens: the work area is clipped to each monitor in root
 * coordinates, and only then are both rectangles flipped into the primary's space.
 */
#include "platform/x11/screens.h"

#include <optional>
#include <span>

namespace sf::platform::x11 {

namespace {

// The current desktop's work area, in root coordinates.
std::optional<Rect> workArea(const DesktopRead& read) {
  const std::uint32_t desktop = read.currentDesktop.value_or(0);
  const auto& values = read.workAreas;
  // Only whole groups of four count: 8 values cover desktops 0 and 1, so desktop 2 has no area.
  // Dividing avoids the 32-bit wrap that desktop * 4 could hit.
  if (desktop >= values.size() / 4) {
    return std::nullopt;
  }
  const std::size_t at = std::size_t{desktop} * 4;
  return Rect{static_cast<double>(values[at]), static_cast<double>(values[at + 1]),
              static_cast<double>(values[at + 2]), static_cast<double>(values[at + 3])};
}

// A rectangle of root-window coordinates (y down) in the bottom-left space of this primary
// monitor.
Rect bottomLeftSpace(const Rect& rootRect, const Rect& primary) {
  // With a 1080-high primary at y 0, a 1200-high monitor also at y 0 gets 1080 - 1200 = -120.
  return {rootRect.x - primary.x, primary.maxY() - rootRect.maxY(), rootRect.width,
          rootRect.height};
}

}  // namespace

std::vector<Screen> screens(const DesktopRead& read) {
  std::span<const Rect> monitors(read.monitors);
  // Declared out here because the span may point at it until the loop ends.
  Rect wholeRoot;
  if (monitors.empty()) {
    const auto root = read.rootSize;
    if (!root || root->first == 0 || root->second == 0) {
      return {};
    }
    wholeRoot = {0, 0, static_cast<double>(root->first), static_cast<double>(root->second)};
    monitors = std::span<const Rect>(&wholeRoot, 1);
  }

  const auto area = workArea(read);
  const Rect& primary = monitors.front();
  std::vector<Screen> result;
  result.reserve(monitors.size());
  for (const Rect& monitor : monitors) {
    // Without an area, or where it misses this monitor, the whole monitor counts as visible.
    const auto visible = area ? intersection(monitor, *area) : std::nullopt;
    result.push_back(
        {bottomLeftSpace(monitor, primary), bottomLeftSpace(visible.value_or(monitor), primary)});
  }
  return result;
}

}  // namespace sf::platform::x11
