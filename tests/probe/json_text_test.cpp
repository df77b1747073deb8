#include "probe/json_text.h"

#include <gtest/gtest.h>

#include <cmath>

namespace sf::probe {
namespace {

// Numbers that are not integers below 2^53, each with the text std::to_chars gives it (its
// shortest form), which the probe has always printed.
TEST(JsonNumber, ShortestFormOfToChars) {
  const struct {
    double number;
    const char* text;
  } cases[] = {
      // The fewest digits that read back, not the 17 that printf's %.17g shows.
      {0.1, "0.1"},
      {0.3, "0.3"},
      {1.0 / 3, "0.3333333333333333"},
      {-2.5, "-2.5"},
      {123456.789, "123456.789"},
      {1234567.25, "1234567.25"},
      // Fixed or scientific, whichever is shorter; fixed on a tie.
      {0.001, "0.001"},
      {0.0025, "0.0025"},
      {0.0001, "1e-04"},
      {-0.000123, "-0.000123"},
      {4.35e-5, "4.35e-05"},
      {1e-7, "1e-07"},
      {1e21, "1e+21"},
      {1e23, "1e+23"},
      {1.2345e20, "1.2345e+20"},
      // Integers from 2^53 up, in fixed notation with their exact digits.
      {9007199254740994.0, "9007199254740994"},
      {10000000000000002.0, "10000000000000002"},
      {std::ldexp(1.0, 60), "1152921504606846976"},
      {123456789012345680000.0, "123456789012345683968"},
      // Powers of two whose digits rounded down do not read back, while those rounded up do.
      {std::ldexp(1.0, -1017), "7.120236347223045e-307"},
      {std::ldexp(1.0, -808), "5.858190679279809e-244"},
      // The smallest and the largest doubles: three-digit exponents.
      {5e-324, "5e-324"},
      {2.2250738585072014e-308, "2.2250738585072014e-308"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(jsonNumber(c.number), c.text) << std::hexfloat << c.number;
  }
}

}  // namespace
}  // namespace sf::probe
