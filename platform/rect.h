#pragma once

#include <optional>

namespace sf {

// A rectangle in points. Rectangles met by the follower have non-negative sizes; the
// geometry below still gives defined results for any input: it first turns a negative size
// positive by moving the origin by it.
struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  double minX() const { return x; }
  double maxX() const { return x + width; }
  double minY() const { return y; }
  double maxY() const { return y + height; }

  friend bool operator==(const Rect&, const Rect&) = default;
};

// The overlap of two rectangles, or nothing when they do not overlap (touching edges do
// not overlap) or a coordinate is not a number.
std::optional<Rect> intersection(const Rect& a, const Rect& b);

}  // namespace sf
