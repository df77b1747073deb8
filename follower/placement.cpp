#include "follower/placement.h"

#include <cmath>

#include "follower/event.h"
#include "platform/number.h"

namespace sf {

namespace {
// The largest double below one half: adding it rounds halves up without carrying values
// just below a half over to the next integer.
constexpr double justBelowHalf = 0.49999999999999994;
// Space between the Settings window's bottom edge and the panel, and the least distance
// between the panel and the bottom of the screen's usable area.
constexpr double panelGap = 8;
// The panel's size in the doubles the geometry is computed in.
constexpr double panelWidthPoints = static_cast<double>(panelWidth);
constexpr double panelHeightPoints = static_cast<double>(panelHeight);
}  // namespace

std::optional<std::int64_t> roundToInteger(double value) {
  const double shifted = value >= 0 ? value + justBelowHalf : value - justBelowHalf;
  return wholeInt64(std::trunc(shifted));
}

double overlapArea(const Rect& a, const Rect& b) {
  const auto overlap = intersection(a, b);
  return overlap ? overlap->width * overlap->height : 0;
}

const platform::Screen& chooseScreen(const Rect& window,
                                     std::span<const platform::Screen> screens) {
  const platform::Screen* best = &screens.front();
  for (const platform::Screen& screen : screens.subspan(1)) {
    if (overlapArea(screen.frame, window) > overlapArea(best->frame, window)) {
      best = &screen;
    }
  }
  return *best;
}

std::optional<PanelPosition> placePanel(const Rect& bounds,
                                        std::span<const platform::Screen> screens) {
  if (screens.empty()) {
    return std::nullopt;
  }
  const platform::Screen& primary = screens.front();

  // The primary screen's top edge in bottom-left space, where top-left y is 0.
  const double primaryTop = primary.frame.maxY();
  const Rect window{bounds.minX(), primaryTop - bounds.maxY(), bounds.width, bounds.height};
  const Rect visible = chooseScreen(window, screens).visibleFrame;

  // The panel's left edge: right edges aligned, then inside the visible frame. The right
  // limit is applied last and so wins on a visible frame narrower than the panel.
  double panelLeft = window.maxX() - panelWidthPoints;
  if (panelLeft <= visible.minX()) {
    panelLeft = visible.minX();
  }
  const double rightmostLeft = visible.maxX() - panelWidthPoints;
  if (rightmostLeft < panelLeft) {
    panelLeft = rightmostLeft;
  }

  // The panel's bottom edge (bottom-left space): the gap below the window, but never closer
  // than the gap to the bottom of the visible frame. There is no upper limit.
  double panelBottom = (window.minY() - panelHeightPoints) - panelGap;
  const double lowestBottom = visible.minY() + panelGap;
  // Negated so that a bottom edge that is not a number (a window at y NaN) takes the lowest
  // place too: the comparison is false for NaN.
  if (!(lowestBottom <= panelBottom)) {
    panelBottom = lowestBottom;
  }

  const auto x = roundToInteger(panelLeft);
  const auto y = roundToInteger((primaryTop - panelBottom) - panelHeightPoints);
  if (!x || !y) {
    return std::nullopt;
  }
  return PanelPosition{*x, *y};
}

}  // namespace sf
