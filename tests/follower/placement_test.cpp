#include "follower/placement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace sf {
namespace {

using platform::Screen;

const Screen laptop{{0, 0, 960, 600}, {0, 0, 960, 575}};

// The screens as a vector, so that a case can list them in braces.
std::optional<PanelPosition> place(const Rect& bounds, const std::vector<Screen>& screens) {
  return placePanel(bounds, screens);
}

TEST(PlacePanel, PlacesThePanelBelowTheWindowRightAligned) {
  // In the first case the window ends at x 700, so x is 700 - 368 = 332. Its bottom is at 500, so
  // the panel would span 508 to 772, past 600, and y becomes 600 - 8 - 264 = 328. A visible frame
  // starting at 70 raises the floor to 530 and gives 258. In the 300 wide frame the right limit,
  // 310 - 368 = -58, beats the left limit of 10.
  const struct {
    const char* name;
    Rect bounds;
    std::vector<Screen> screens;
    PanelPosition expected;
  } cases[] = {
      {"no room below: pushed up to the floor", {200, 100, 500, 400}, {laptop}, {332, 328}},
      {"room below: 8 points under the window", {200, 40, 500, 200}, {laptop}, {332, 248}},
      {"right edge near the left: left edge of the visible frame",
       {0, 40, 300, 200},
       {laptop},
       {0, 248}},
      {"right edge past the screen: pulled back", {700, 40, 500, 200}, {laptop}, {592, 248}},
      {"visible frame narrower than the panel: right limit wins",
       {0, 40, 500, 200},
       {{{0, 0, 300, 600}, {10, 0, 300, 600}}},
       {-58, 248}},
      {"visible frame starting above the bottom",
       {200, 300, 500, 290},
       {{{0, 0, 960, 600}, {0, 70, 960, 505}}},
       {332, 258}},
      {"screen left of the primary gives negative x",
       {-900, 40, 500, 200},
       {laptop, {{-1000, 0, 1000, 600}, {-1000, 0, 1000, 600}}},
       {-768, 248}},
      {"screen above the primary gives negative y",
       {100, -500, 500, 200},
       {laptop, {{0, 600, 960, 600}, {0, 600, 960, 600}}},
       {232, -292}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(place(c.bounds, c.screens), c.expected) << c.name;
  }
}

TEST(PlacePanel, UsesTheScreenShowingMostOfTheWindow) {
  const Screen left{{0, 0, 1000, 600}, {0, 0, 1000, 575}};
  // The visible frame starts 100 above the bottom, so the lowest panel position is 600 - 100 - 8 -
  // 264 = 228, against 328 on the left screen: y alone tells which one was chosen.
  const Screen right{{1000, 0, 1000, 600}, {1000, 100, 1000, 500}};
  // Mostly on the right screen: its visible frame keeps the panel 8 above its bottom (100).
  EXPECT_EQ(place({1100, 300, 600, 280}, {left, right}), (PanelPosition{1332, 228}));
  // Half on each: the earlier screen wins, so its right edge and floor hold the panel.
  EXPECT_EQ(place({700, 300, 600, 280}, {left, right}), (PanelPosition{632, 328}));
  // Half on each the other way round: the earlier screen is now the right one.
  EXPECT_EQ(place({700, 300, 600, 280}, {right, left}), (PanelPosition{1000, 228}));
  // On no screen at all: the primary one.
  EXPECT_EQ(place({5000, 300, 600, 280}, {left, right}), (PanelPosition{632, 328}));
}

TEST(PlacePanel, NoScreenGivesNothing) {
  EXPECT_EQ(place({200, 100, 500, 400}, {}), std::nullopt);
}

TEST(PlacePanel, UnrepresentableGeometryGivesNothing) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  const Rect bounds[] = {
      {std::nan(""), 0, 500, 400},
      {0, -inf, 500, 400},
      {0, -1e300, 500, 400},
      {0, -1e19, 500, 400},
  };
  for (const auto& b : bounds) {
    EXPECT_EQ(place(b, {laptop}), std::nullopt) << b.x << " " << b.y;
  }
}

TEST(ChooseScreen, TakesTheLargestOverlapAndTheEarliestOnATie) {
  const Screen left{{0, 0, 100, 100}, {0, 0, 100, 90}};
  const Screen right{{100, 0, 100, 100}, {100, 0, 100, 90}};
  const Screen far{{1000, 0, 100, 100}, {1000, 0, 100, 90}};
  const std::vector<Screen> screens{left, right, far};
  const struct {
    const char* name;
    Rect window;
    const Screen* expected;
  } cases[] = {
      {"mostly on the second", {90, 10, 50, 50}, &screens[1]},
      {"mostly on the first", {60, 10, 50, 50}, &screens[0]},
      {"half on each: the earlier", {75, 10, 50, 50}, &screens[0]},
      {"on the last alone", {1010, 10, 10, 10}, &screens[2]},
      {"on none: the first", {5000, 10, 10, 10}, &screens[0]},
      {"not a number: the first", {std::nan(""), 10, 10, 10}, &screens[0]},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(&chooseScreen(c.window, screens), c.expected) << c.name;
  }
}

TEST(RoundToInteger, RoundsHalvesAwayFromZero) {
  // Adding 0.5 and taking the floor would fail two of these: 0.49999999999999994 + 0.5 rounds to 1
  // as a double, and 4503599627370497 + 0.5 rounds to the even neighbour 4503599627370498.
  const struct {
    double value;
    std::int64_t expected;
  } cases[] = {
      {2.5, 3},
      {-2.5, -3},
      {2.4999, 2},
      {-2.4999, -2},
      {0.49999999999999994, 0},
      {0.5, 1},
      {-0.5, -1},
      {0.0, 0},
      {-0.0, 0},
      {4503599627370497.0, 4503599627370497},
      {1e18, 1000000000000000000},
      {-9223372036854775808.0, std::numeric_limits<std::int64_t>::min()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(roundToInteger(c.value), c.expected) << c.value;
  }
}

TEST(RoundToInteger, RefusesWhatAnIntegerCannotHold) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  // 2^63 is one past the largest integer, while -2^63 still fits; the last value is the next
  // double below that.
  for (const double v : {std::nan(""), inf, -inf, 9223372036854775808.0, -9223372036854777856.0}) {
    EXPECT_EQ(roundToInteger(v), std::nullopt) << v;
  }
}

TEST(OverlapArea, IsTheSharedAreaAndZeroWhenTheRectanglesOnlyTouchOrAreApart) {
  const Rect square{0, 0, 10, 10};
  const struct {
    const char* name;
    Rect other;
    double expected;
  } cases[] = {
      {"a corner over the other's corner", {5, 5, 10, 10}, 25},
      {"inside", {2, 2, 3, 3}, 9},
      {"negative sizes reach back from the origin", {15, 15, -10, -10}, 25},
      {"touching edges", {10, 0, 10, 10}, 0},
      {"apart", {20, 20, 1, 1}, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(overlapArea(square, c.other), c.expected) << c.name;
    EXPECT_EQ(overlapArea(c.other, square), c.expected) << c.name;
  }
}

TEST(OverlapArea, IsZeroWhenAnEdgeIsNotANumberInEitherRectangle) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  const Rect screen{0, 0, 10, 10};
  const Rect broken[] = {
      {std::nan(""), 0, 5, 5}, {0, std::nan(""), 5, 5}, {0, 0, std::nan(""), 5},
      {0, 0, 5, std::nan("")}, {-inf, 0, inf, 5},  // right edge -inf + inf
  };
  for (const auto& r : broken) {
    EXPECT_EQ(overlapArea(screen, r), 0) << r.x << " " << r.y << " " << r.width << " " << r.height;
    EXPECT_EQ(overlapArea(r, screen), 0) << r.x << " " << r.y << " " << r.width << " " << r.height;
  }
}

TEST(PlacePanel, WindowWithoutAUsableTopEdgeOverlapsNoScreen) {
  // A window whose y is not a number has no share of any screen: the primary one is used.
  const Screen right{{960, 0, 1280, 800}, {960, 0, 1280, 780}};
  // The window spans x 900 to 1400, so 440 of its 500 would lie on the second screen, yet x is
  // limited to 960 - 368 = 592. The missing top edge does not empty the result either: y falls
  // back to the floor position, 328.
  EXPECT_EQ(place({900, std::nan(""), 500, 400}, {laptop, right}), (PanelPosition{592, 328}));
}

}  // namespace
}  // namespace sf
