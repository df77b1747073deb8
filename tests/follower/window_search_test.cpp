#include "follower/window_search.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace sf {
namespace {

constexpr platform::ProcessId settings = 812;

Value bounds(Value x, Value y, Value width, Value height) {
  return Value::Dictionary{{"X", x}, {"Y", y}, {"Width", width}, {"Height", height}};
}

// An entry with the members given; {} leaves one out.
Value window(std::optional<Value> owner, std::optional<Value> layer,
             std::optional<Value> boundsValue) {
  Value::Dictionary entry;
  if (owner) {
    entry["ownerPID"] = *owner;
  }
  if (layer) {
    entry["layer"] = *layer;
  }
  if (boundsValue) {
    entry["bounds"] = *boundsValue;
  }
  return entry;
}

// The main window every case ends with, unless the case says otherwise.
const Value mainWindow = window(settings, 0, bounds(10.0, 20.0, 800.0, 600.0));
const Rect mainRect{10, 20, 800, 600};

TEST(FindSettingsWindow, SkipsEntriesThatFailATest) {
  // None of the front entries has the bounds of mainRect, so a wrong pick shows. The owner beyond
  // 32 bits is 812 + 2^32, which would pass as 812 if it were cut to 32 bits before comparing.
  const struct {
    const char* name;
    Value front;
  } skipped[] = {
      {"other owner", window(813, 0, bounds(0.0, 0.0, 900.0, 700.0))},
      {"no owner", window({}, 0, bounds(0.0, 0.0, 900.0, 700.0))},
      {"owner with a fraction", window(812.5, 0, bounds(0.0, 0.0, 900.0, 700.0))},
      {"owner beyond 32 bits",
       window(std::int64_t{812} + (std::int64_t{1} << 32), 0, bounds(0.0, 0.0, 900.0, 700.0))},
      {"owner as text", window("812", 0, bounds(0.0, 0.0, 900.0, 700.0))},
      {"owner as boolean", window(true, 0, bounds(0.0, 0.0, 900.0, 700.0))},
      {"menu layer", window(settings, 101, bounds(0.0, 0.0, 900.0, 700.0))},
      {"no layer", window(settings, {}, bounds(0.0, 0.0, 900.0, 700.0))},
      {"layer with a fraction", window(settings, 0.5, bounds(0.0, 0.0, 900.0, 700.0))},
      {"layer as text", window(settings, "0", bounds(0.0, 0.0, 900.0, 700.0))},
      {"narrow panel", window(settings, 0, bounds(0.0, 0.0, 300.0, 700.0))},
      {"no bounds", window(settings, 0, {})},
      {"bounds not a dictionary", window(settings, 0, Value::Array{0.0, 0.0, 900.0, 700.0})},
      {"bounds without width", window(settings, 0, Value::Dictionary{{"X", 0.0}, {"Height", 1.0}})},
      {"width not a number", window(settings, 0, bounds(0.0, 0.0, "900", 700.0))},
      {"another member not a number", window(settings, 0, bounds(0.0, "top", 900.0, 700.0))},
      {"width not a number at all", window(settings, 0, bounds(0.0, 0.0, std::nan(""), 700.0))},
  };
  for (const auto& c : skipped) {
    const Value list = Value::Array{c.front, mainWindow};
    EXPECT_EQ(findSettingsWindow(list, settings), mainRect) << c.name;
  }
}

TEST(FindSettingsWindow, AcceptsNumbersThatAreExactlyTheRightKind) {
  // Whole values stored as floating point match the integer owner and layer, and integer bounds
  // are taken too. A width of 301 passes where 300 was skipped above.
  const Value list = Value::Array{window(812.0, 0.0, bounds(1, 2, 301, 4))};
  EXPECT_EQ(findSettingsWindow(list, settings), (Rect{1, 2, 301, 4}));
}

TEST(FindSettingsWindow, FrontMostQualifyingWindowWins) {
  const Value list = Value::Array{mainWindow, window(settings, 0, bounds(0.0, 0.0, 900.0, 700.0))};
  EXPECT_EQ(findSettingsWindow(list, settings), mainRect);
}

TEST(FindSettingsWindow, StopsAtTheFirstQualifyingWindowEvenWhenItsBoundsAreIncomplete) {
  const Value incomplete = window(settings, 0, Value::Dictionary{{"Width", 900.0}, {"X", 0.0}});
  // The width is enough for the entry to qualify, and the missing Y and Height then give no result
  // instead of a look at mainWindow. A member present with the wrong type, like "top" above, makes
  // the search go on.
  EXPECT_EQ(findSettingsWindow(Value::Array{incomplete, mainWindow}, settings), std::nullopt);
}

TEST(FindSettingsWindow, UnusableListsCountAsEmpty) {
  // An array with one element that is not a dictionary is refused whole, even when a good window
  // comes before it.
  const Value lists[] = {
      Value{},
      Value::Array{},
      Value{"windows"},
      Value::Dictionary{{"0", mainWindow}},
      Value::Array{mainWindow, 42},
      Value::Array{window(813, 0, bounds(0.0, 0.0, 900.0, 700.0))},
  };
  for (const auto& list : lists) {
    EXPECT_EQ(findSettingsWindow(list, settings), std::nullopt);
  }
}

}  // namespace
}  // namespace sf
