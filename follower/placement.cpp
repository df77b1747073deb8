#include "follower/placement.h"

#include <cmath>

#include "follower/event.h"

namespace sf {

namespace {
// The largest double below one half: adding it rounds halves up without carrying values
// just below a half over to the next integer.
constexpr double justBelowHalf = 0.49999999999999994;
constexpr double twoTo63 = 9223372036854775808.0;
constexpr double width = static_cast<double>(panelWidth);
constexpr double height = static_cast<double>(panelHeight);
}  // namespace

std::optional<std::int64_t> roundToInteger(double value) {
  const double shifted = value >= 0 ? value + justBelowHalf : value - justBelowHalf;
  const double truncated = std::trunc(shifted);
  // The comparisons fail for NaN too.
  if (!(truncated >= -twoTo63 && truncated < twoTo63)) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(truncated);
}

double overlapArea(const Rect& a, const Rect& b) {
  const auto overlap = intersection(a, b);
  return overlap ? overlap->width * overlap->height : 0;
}

platform::Screen chooseScreen(const Rect& window, platform::Desktop& desktop,
                              const platform::Screen& primary) {
  const auto screens = desktop.screens();
  if (screens.empty()) {
    return primary;
  }
  const platform::Screen* best = &screens.front();
  for (auto screen = screens.begin() + 1; screen != screens.end(); ++screen) {
    if (overlapArea(screen->frame, window) > overlapArea(best->frame, window)) {
      best = &*screen;
    }
  }
  return *best;
}

std::optional<PanelPosition> placePanel(const Rect& bounds, platform::Desktop& desktop,
                                        bool& sawSettings) {
  const auto screens = desktop.screens();
  if (screens.empty()) {
    return std::nullopt;
  }
  const platform::Screen& primary = screens.front();
  sawSettings = true;

  // The primary screen's top edge: top-left y of 0 in bottom-left space.
  const double top = primary.frame.maxY();
  const Rect window{bounds.minX(), top - bounds.maxY(), bounds.width, bounds.height};
  const Rect visible = chooseScreen(window, desktop, primary).visibleFrame;

  // Right edges aligned, then inside the visible frame; the right limit is applied last
  // and so wins on a visible frame narrower than the panel.
  double x = window.maxX() + (-width);
  if (x <= visible.minX()) {
    x = visible.minX();
  }
  if (visible.maxX() + (-width) < x) {
    x = visible.maxX() + (-width);
  }

  // The panel's bottom edge, below the window, but never closer than the gap to the bottom
  // of the visible frame. There is no upper limit.
  double y = (window.minY() + (-height)) + (-panelGap);
  const double floor = visible.minY() + panelGap;
  if (!(floor <= y)) {
    y = floor;
  }

  const auto left = roundToInteger(x);
  const auto topEdge = roundToInteger((top - y) + (-height));
  if (!left || !topEdge) {
    return std::nullopt;
  }
  return PanelPosition{*left, *topEdge};
}

}  // namespace sf
