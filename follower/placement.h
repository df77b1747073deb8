#pragma once

#include <cstdint>
#include <optional>

#include "platform/rect.h"
#include "platform/services.h"

namespace sf {

// The panel's top-left corner in top-left space.
struct PanelPosition {
  std::int64_t x = 0;
  std::int64_t y = 0;
  friend bool operator==(const PanelPosition&, const PanelPosition&) = default;
};

// Where the panel goes for a Settings window with these bounds (top-left space): 8 points
// below it, right edges aligned, pushed back inside the visible frame of the screen that
// shows most of the window at the left, the right and the bottom. Nothing when there is
// no screen, or when the result cannot be written as integers (non-finite or out of
// range). Sets `sawSettings` as soon as a screen is known, before any coordinate is
// computed.
std::optional<PanelPosition> placePanel(const Rect& bounds, platform::Desktop& desktop,
                                        bool& sawSettings);

// The screen whose frame overlaps `window` (bottom-left space) most; ties and windows on no
// screen keep the earliest. Reads the screen list afresh; `primary` stands in when it is
// empty now.
platform::Screen chooseScreen(const Rect& window, platform::Desktop& desktop,
                              const platform::Screen& primary);

// Width times height of the overlap of two rectangles; 0 when they do not overlap.
double overlapArea(const Rect& a, const Rect& b);

// To the nearest integer, halves away from zero (2.5 gives 3, -2.5 gives -3). Nothing when
// the value is not finite or the result lies outside the signed 64-bit range.
std::optional<std::int64_t> roundToInteger(double value);

}  // namespace sf
