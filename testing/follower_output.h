#pragma once

// What settings-follower writes, as the tests expect it, said once for all of them: the usage
// message, the two event lines and their form, and where the panel goes by the rule as a user
// states it. Written out here rather than taken from the program, so that a test fails when the
// program changes what it writes.

#include <cmath>
#include <cstdint>
#include <optional>
#include <regex>
#include <string>

#include "platform/number.h"
#include "platform/rect.h"

namespace sf::test {

inline const std::string usageMessage =
    "Expected an existing --app-bundle and --permission screen|accessibility\n";

inline const std::string hiddenLine = R"({"visible":false})";

// One of the two event lines, whole: nothing before, after or in between.
inline bool isEventLine(const std::string& line) {
  static const std::regex event(R"(\{"visible":false\}|\{"height":264,"visible":true,"width":368,)"
                                R"("x":(0|-?[1-9][0-9]*),"y":(0|-?[1-9][0-9]*)\})");
  return std::regex_match(line, event);
}

inline std::string placementLine(std::int64_t x, std::int64_t y) {
  return R"({"height":264,"visible":true,"width":368,"x":)" + std::to_string(x) + R"(,"y":)" +
         std::to_string(y) + "}";
}

// A rectangle by its edges in top-left space (y downwards: the top edge above the bottom).
struct Edges {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;
};

inline Edges edgesOf(const Rect& r) {
  return {r.minX(), r.minY(), r.maxX(), r.maxY()};
}

// The panel's top-left corner before rounding.
struct PanelCorner {
  double x = 0;
  double y = 0;
};

// Where the 368x264 panel goes for a window and the visible frame of the screen that shows
// most of it, both in top-left space: its right edge on the window's right edge, but not left
// of the visible frame and then not right of it, so that the right edge wins on a frame
// narrower than the panel; its top 8 below the window's bottom, but never so low that less
// than 8 are left between the panel and the frame's bottom. A top that is not a number is not
// known to keep that distance and takes the lowest place allowed; a left that is not a number
// stays one.
inline PanelCorner panelCorner(const Edges& window, const Edges& visible) {
  constexpr double width = 368;
  constexpr double height = 264;
  constexpr double gap = 8;
  double x = window.right - width;
  if (x < visible.left) {
    x = visible.left;
  }
  if (x > visible.right - width) {
    x = visible.right - width;
  }
  const double lowestTop = visible.bottom - gap - height;
  double y = window.bottom + gap;
  if (!(y <= lowestTop)) {
    y = lowestTop;
  }
  return {x, y};
}

// The nearest integer, halves away from zero; nothing when that is no signed 64-bit integer.
inline std::optional<std::int64_t> nearestInteger(double value) {
  const double nearest = std::round(value);
  if (!(nearest >= -twoTo63 && nearest < twoTo63)) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(nearest);
}

// The placement line for a window frame on a screen with this visible frame, both in
// top-left space with coordinates an event can hold (as every X geometry does).
inline std::string expectedPlacementLine(const Rect& frame, const Rect& visible) {
  const PanelCorner corner = panelCorner(edgesOf(frame), edgesOf(visible));
  return placementLine(nearestInteger(corner.x).value(), nearestInteger(corner.y).value());
}

}  // namespace sf::test
