// The panel placement. Input: one byte whose low three bits, modulo 5, give the number of
// screens and whose bit 3 is the value sawSettings has before the call; then the window
// bounds and each screen's frame and visible frame as coordinates. Each coordinate is a tag
// byte and its bytes: a telling value from a table, any eight-byte double, or a 16-bit
// integer with a quarter fraction.

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "fake/fake_platform.h"
#include "follower/placement.h"
#include "fuzz/checks.h"

namespace sf::fuzz {

namespace {

using platform::Screen;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double twoTo63 = 9223372036854775808.0;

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

// A rectangle's edges. A negative size is first made positive by moving the origin by it,
// as the platform's rectangles do it.
struct Edges {
  double left, right, bottom, top;
};

Edges edges(Rect r) {
  if (r.width < 0) {
    r.x = r.x + r.width;
    r.width = -r.width;
  }
  if (r.height < 0) {
    r.y = r.y + r.height;
    r.height = -r.height;
  }
  return {r.x, r.x + r.width, r.y, r.y + r.height};
}

// The area two rectangles share: 0 when they do not overlap, touch only, or an edge is not a
// number.
double sharedArea(const Rect& a, const Rect& b) {
  const Edges p = edges(a);
  const Edges q = edges(b);
  for (const double edge : {p.left, p.right, p.bottom, p.top, q.left, q.right, q.bottom, q.top}) {
    if (std::isnan(edge)) {
      return 0;
    }
  }
  const double left = p.left > q.left ? p.left : q.left;
  const double right = p.right < q.right ? p.right : q.right;
  const double bottom = p.bottom > q.bottom ? p.bottom : q.bottom;
  const double top = p.top < q.top ? p.top : q.top;
  if (!(left < right && bottom < top)) {
    return 0;
  }
  return (right - left) * (top - bottom);
}

// Nearest integer, halves away from zero; nothing when that is no signed 64-bit integer.
std::optional<std::int64_t> nearest(double v) {
  const double r = std::round(v);
  if (!std::isfinite(r) || r < -twoTo63 || r >= twoTo63) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(r);
}

// The panel goes 8 below the window, right edges aligned, kept inside the visible frame of
// the screen whose frame shares the largest area with the window (the earliest on a tie):
// its left edge not left of the frame's left edge, then not right of its right edge less the
// panel width, its bottom edge not below the frame's bottom edge plus 8. The window's bounds
// are in top-left space, screens in bottom-left space; P is the primary screen's top edge.
std::optional<PanelPosition> expectedPosition(const Rect& bounds,
                                              const std::vector<Screen>& screens) {
  const double p = screens[0].frame.y + screens[0].frame.height;
  const Rect window{bounds.x, p - (bounds.y + bounds.height), bounds.width, bounds.height};
  std::size_t best = 0;
  for (std::size_t i = 1; i < screens.size(); ++i) {
    if (sharedArea(screens[i].frame, window) > sharedArea(screens[best].frame, window)) {
      best = i;
    }
  }
  const Rect& visible = screens[best].visibleFrame;

  double left = window.x + window.width - 368;
  if (left <= visible.x) {
    left = visible.x;
  }
  if (left > visible.x + visible.width - 368) {
    left = visible.x + visible.width - 368;
  }
  double bottom = window.y - 264 - 8;
  if (!(bottom >= visible.y + 8)) {
    bottom = visible.y + 8;
  }
  const auto x = nearest(left);
  const auto y = nearest(p - bottom - 264);
  if (!x || !y) {
    return std::nullopt;
  }
  return PanelPosition{*x, *y};
}

}  // namespace

void checkPlacement(const std::uint8_t* data, std::size_t size) {
  Bytes input(data, size);
  const std::uint8_t head = input.take();
  const bool sawBefore = (head & 8) != 0;
  const Rect bounds = rect(input);
  fake::FakeDesktop desktop;
  desktop.screenList.resize((head & 7) % 5);
  for (Screen& screen : desktop.screenList) {
    screen.frame = rect(input);
    screen.visibleFrame = rect(input);
  }

  bool saw = sawBefore;
  const auto position = placePanel(bounds, desktop, saw);
  if (desktop.screenList.empty()) {
    require(!position, "a position without screens");
    require(saw == sawBefore, "sawSettings changed without screens");
    return;
  }
  require(saw, "sawSettings not set with a screen known");
  require(position == expectedPosition(bounds, desktop.screenList), "wrong position");
}

}  // namespace sf::fuzz
