/*
 * Checks when a Value gives its number as a double or as an integer, and how a rectangle is read
 * from a dictionary of such values. Expected conversions are written as optionals, where nullopt
 * means the value is refused. The rectangle cases lean on the same rule, so a width that no double
 * holds exactly spoils the whole rectangle.
 */
#include "platform/value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "platform/rect_dictionary.h"

namespace sf {
namespace {

// The largest integer, 2^63 - 1, needs 63 significant bits and a double has 53; the smallest,
// -2^63, is a power of two and fits exactly.
constexpr std::int64_t int64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t int64Min = std::numeric_limits<std::int64_t>::min();

// One rule turns a window server's number into a double and one into an integer: a number
// counts only when the other type holds it exactly.
TEST(Value, NumbersCountOnlyWhereTheOtherTypeHoldsThemExactly) {
  const struct {
    const char* name;
    Value value;
    std::optional<double> asDouble;
    std::optional<std::int64_t> asInteger;
  } cases[] = {
      {"integer", Value(812), 812.0, 812},
      {"whole double", Value(812.0), 812.0, 812},
      {"fraction", Value(812.5), 812.5, std::nullopt},
      {"2^53", Value(std::int64_t{1} << 53), 0x1p53, std::int64_t{1} << 53},
      {"2^53 + 1, which a double rounds", Value((std::int64_t{1} << 53) + 1), std::nullopt,
       (std::int64_t{1} << 53) + 1},
      {"largest integer, which a double rounds up to 2^63", Value(int64Max), std::nullopt,
       int64Max},
      {"smallest integer, -2^63", Value(int64Min), -0x1p63, int64Min},
      {"double 2^63, above every integer", Value(0x1p63), 0x1p63, std::nullopt},
      {"not a number, passed on as a double", Value(std::numeric_limits<double>::quiet_NaN()),
       std::numeric_limits<double>::quiet_NaN(), std::nullopt},
      {"infinity", Value(std::numeric_limits<double>::infinity()),
       std::numeric_limits<double>::infinity(), std::nullopt},
      {"boolean", Value(true), std::nullopt, std::nullopt},
      {"text", Value("812"), std::nullopt, std::nullopt},
      {"nothing", Value(), std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto asDouble = c.value.exactDouble();
    // Compared on its own, since the value check below is skipped when either side is empty.
    EXPECT_EQ(asDouble.has_value(), c.asDouble.has_value()) << c.name;
    if (asDouble && c.asDouble) {
      // NaN never equals itself, so two NaNs are matched by isnan instead.
      EXPECT_TRUE(*asDouble == *c.asDouble || (std::isnan(*asDouble) && std::isnan(*c.asDouble)))
          << c.name << ": " << *asDouble;
    }
    EXPECT_EQ(c.value.exactInteger(), c.asInteger) << c.name;
  }
}

TEST(RectFromDictionary, ReadsFourExactNumbersAndNothingElse) {
  // Only the width varies, so a refused result can be traced to it alone.
  const auto bounds = [](Value width) {
    return Value(Value::Dictionary{{"X", 10},
                                   {"Y", 20.5},
                                   {"Width", std::move(width)},
                                   {"Height", 400},
                                   {"Other", "ignored"}});
  };
  EXPECT_EQ(rectFromDictionary(bounds(500)), (Rect{10, 20.5, 500, 400}));
  EXPECT_EQ(rectFromDictionary(bounds(500.25)), (Rect{10, 20.5, 500.25, 400}));
  // Besides the bad widths: a dictionary without Height, and an array, whose four numbers have no
  // keys.
  const Value unusable[] = {
      bounds((std::int64_t{1} << 53) + 1),  // the same rule as every other number
      bounds("500"),
      bounds(Value()),
      Value(Value::Dictionary{{"X", 10}, {"Y", 20}, {"Width", 500}}),
      Value(Value::Array{10, 20, 500, 400}),
  };
  for (const Value& v : unusable) {
    EXPECT_EQ(rectFromDictionary(v), std::nullopt);
  }
}

}  // namespace
}  // namespace sf
