#include "platform/rect.h"

#include <algorithm>
#include <cmath>

namespace sf {

namespace {
// The same rectangle with non-negative width and height.
Rect standardized(const Rect& r) {
  Rect s = r;
  if (s.width < 0) {
    s.x += s.width;
    s.width = -s.width;
  }
  if (s.height < 0) {
    s.y += s.height;
    s.height = -s.height;
  }
  return s;
}
}  // namespace

std::optional<Rect> intersection(const Rect& a, const Rect& b) {
  const Rect p = standardized(a);
  const Rect q = standardized(b);
  // std::max and std::min keep their first argument when the second is NaN, so a NaN edge
  // must be caught before them.
  for (const double edge :
       {p.minX(), p.maxX(), p.minY(), p.maxY(), q.minX(), q.maxX(), q.minY(), q.maxY()}) {
    if (std::isnan(edge)) {
      return std::nullopt;
    }
  }
  const double left = std::max(p.minX(), q.minX());
  const double right = std::min(p.maxX(), q.maxX());
  const double bottom = std::max(p.minY(), q.minY());
  const double top = std::min(p.maxY(), q.maxY());
  if (!(left < right) || !(bottom < top)) {
    return std::nullopt;
  }
  return Rect{left, bottom, right - left, top - bottom};
}

}  // namespace sf
