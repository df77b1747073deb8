#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "platform/rect.h"
#include "platform/services.h"

namespace sf {

// The panel's top-left corner in top-left space.
struct PanelPosition {
  std::int64_t x = 0;
  std::int64_t y = 0;
  friend bool operator==(const PanelPosition&, const PanelPosition&) = default;
};

// Where the panel goes for a Settings window with these bounds (top-left space) on these
// screens (the primary one first): 8 points below it, right edges aligned, pushed back inside
// the visible frame of the screen that shows most of the window at the left, the right and
// the bottom. Nothing when there is no screen, or when the result cannot be written as
// integers (non-finite or out of range).
std::optional<PanelPosition> placePanel(const Rect& bounds,
                                        std::span<const platform::Screen> screens);

// The screen whose frame overlaps `window` (bottom-left space) most; ties and windows on no
// screen keep the earliest. `screens` is not empty.
const platform::Screen& chooseScreen(const Rect& window, std::span<const platform::Screen> screens);

// Width times height of the overlap of two rectangles; 0 when they do not overlap.
double overlapArea(const Rect& a, const Rect& b);

// To the nearest integer, halves away from zero (2.5 gives 3, -2.5 gives -3). Nothing when
// the value is not finite or the result lies outside the signed 64-bit range.
std::optional<std::int64_t> roundToInteger(double value);

}  // namespace sf
