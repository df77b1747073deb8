#pragma once

#include <cmath>
#include <cstdint>
#include <optional>

namespace sf {

// 2^63, the first double above the signed 64-bit range. Every double d with
// -2^63 <= d < 2^63 converts to std::int64_t, after truncation, without undefined behaviour.
inline constexpr double twoTo63 = 0x1p63;

// The double as a signed 64-bit integer when it has no fraction and lies in that range;
// nothing otherwise (NaN and the infinities included).
inline std::optional<std::int64_t> wholeInt64(double d) {
  // The comparisons fail for NaN too.
  if (!(d >= -twoTo63 && d < twoTo63) || std::trunc(d) != d) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(d);
}

}  // namespace sf
