// The panel placement. Input: one byte whose low three bits, modulo 5, give the number of
// screens (the other bits are not read); then the window bounds and each screen's frame and visible
// frame as coordinates. Each coordinate is a tag byte and its bytes: a telling value from a table,
// any eight-byte double, or a 16-bit integer with a quarter fraction.

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "follower/placement.h"
#include "fuzz/checks.h"
#include "platform/number.h"
#include "testing/follower_output.h"

namespace sf::fuzz {

namespace {

using platform::Screen;
using test::Edges;
using test::nearestInteger;
using test::PanelCorner;
using test::panelCorner;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// With the last double below 2^63, the largest double below one half and 2^52 + 1.
// clang-format off
const double coordinates[] = {
    0.0, -0.0, 0.5, -0.5, 2.5, 368.0, 264.0, 8.0, 600.0, 960.0, 575.0, nan, inf, -inf, 1e300,
    -1e300, std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min(),
    twoTo63, -twoTo63, 9223372036854774784.0, 0.49999999999999994, 4503599627370497.0,
};
// clang-format on

double coordinate(Bytes& input) {
  const std::uint8_t tag = input.take();
  switch (tag % 3) {
    case 0:
      return coordinates[input.take() % std::size(coordinates)];
    case 1:
      return input.takeRaw<double>();
    default:
      return input.takeRaw<std::int16_t>() + (tag / 3 % 4) * 0.25;
  }
}

Rect rect(Bytes& input) {
  Rect r;
  r.x = coordinate(input);
  r.y = coordinate(input);
  r.width = coordinate(input);
  r.height = coordinate(input);
  return r;
}

// A span of a rectangle along one axis, as the platform's rectangles have it: a negative size
// reaches back from the origin.
struct Span {
  double low;
  double high;
};

Span span(double origin, double size) {
  if (size < 0) {
    origin = origin + size;
    size = -size;
  }
  return {origin, origin + size};
}

// How far two spans overlap; nothing when they only touch, are apart or an end is not a
// number.
std::optional<double> overlap(Span a, Span b) {
  for (const double end : {a.low, a.high, b.low, b.high}) {
    if (std::isnan(end)) {
      return std::nullopt;
    }
  }
  const double low = a.low > b.low ? a.low : b.low;
  const double high = a.high < b.high ? a.high : b.high;
  if (!(low < high)) {
    return std::nullopt;
  }
  return high - low;
}

double sharedArea(const Rect& a, const Rect& b) {
  const auto across = overlap(span(a.x, a.width), span(b.x, b.width));
  const auto up = overlap(span(a.y, a.height), span(b.y, b.height));
  return across && up ? *across * *up : 0;
}

// The rule as a user states it: the panel goes below the window on the screen that shows
// most of it (the earliest such screen in the list), right edges aligned, kept inside that
// screen's visible frame (panelCorner). Window bounds are in top-left space, screens in
// bottom-left space; `primaryTop` is the primary screen's top edge there.
struct Expected {
  PanelCorner corner;
  double primaryTop = 0;
  double visibleBottom = 0;  // of the chosen screen, in bottom-left space
};

Expected expectedCorner(const Rect& bounds, const std::vector<Screen>& screens) {
  const double primaryTop = screens[0].frame.maxY();
  // The window in bottom-left space, to measure how much of it each screen shows.
  const Rect window{bounds.x, primaryTop - bounds.maxY(), bounds.width, bounds.height};
  const Screen* chosen = &screens[0];
  for (const Screen& screen : screens) {
    if (sharedArea(screen.frame, window) > sharedArea(chosen->frame, window)) {
      chosen = &screen;
    }
  }
  const Rect& v = chosen->visibleFrame;
  const Edges visible{v.minX(), primaryTop - v.maxY(), v.maxX(), primaryTop - v.minY()};
  const Edges windowEdges{bounds.minX(), bounds.minY(), bounds.maxX(), bounds.maxY()};
  return {panelCorner(windowEdges, visible), primaryTop, v.minY()};
}

// True when the arithmetic of the vertical rule is exact in doubles whichever way round it
// is done: the value is not finite, or a multiple of 1/4 well inside 2^53.
bool exactInSums(double v) {
  return !std::isfinite(v) || (std::fabs(v) <= 0x1p40 && std::trunc(v * 4) == v * 4);
}

}  // namespace

void checkPlacement(const std::uint8_t* data, std::size_t size) {
  Bytes input(data, size);
  const std::uint8_t head = input.take();
  const Rect bounds = rect(input);
  std::vector<Screen> screens((head & 7) % 5);
  for (Screen& screen : screens) {
    screen.frame = rect(input);
    screen.visibleFrame = rect(input);
  }

  const auto position = placePanel(bounds, screens);
  if (screens.empty()) {
    require(!position, "a position without screens");
    return;
  }

  const Expected expected = expectedCorner(bounds, screens);
  // Positions are measured from the primary screen's top edge: without one there is none.
  if (!std::isfinite(expected.primaryTop)) {
    require(!position, "a position without a primary top edge");
    return;
  }
  // Left and right are the same sums in either space, so x is exact whatever the values.
  const auto x = nearestInteger(expected.corner.x);
  const double windowBottom = bounds.maxY();
  if (exactInSums(expected.primaryTop) && exactInSums(windowBottom) &&
      exactInSums(expected.visibleBottom)) {
    const auto y = nearestInteger(expected.corner.y);
    require(position == (x && y ? std::optional(PanelPosition{*x, *y}) : std::nullopt),
            "wrong position");
    return;
  }
  // Otherwise the program's order of the vertical sums rounds differently from the rule's
  // here: each of the few sums is off by at most half a unit in the last place of the
  // largest value involved, so y may differ by a small multiple of that. Values that are not
  // finite add no rounding: they come out of either order alike.
  const auto magnitude = [](double v) { return std::isfinite(v) ? std::fabs(v) : 0; };
  const double slack = 0x1p-47 * (magnitude(expected.primaryTop) + magnitude(windowBottom) +
                                  magnitude(expected.visibleBottom) + 272);
  const double lowest = std::round(expected.corner.y - slack);
  const double highest = std::round(expected.corner.y + slack);
  if (position) {
    require(position->x == x, "wrong x");
    // Beyond 2^53, where the conversion rounds, the slack is far wider than that.
    const auto y = static_cast<double>(position->y);
    require(y >= lowest && y <= highest, "y outside the rounding slack");
  } else {
    require(!x || !(lowest >= -twoTo63 && highest < twoTo63),
            "no position although the rule gives one");
  }
}

}  // namespace sf::fuzz
