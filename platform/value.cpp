#include "platform/value.h"

#include <cmath>

namespace sf {

namespace {
// 2^63: the first double above the signed 64-bit range. Every double below it and at or
// above -2^63 converts to an integer without undefined behaviour.
constexpr double twoTo63 = 9223372036854775808.0;
}  // namespace

const Value* Value::member(std::string_view key) const {
  const Dictionary* d = dictionary();
  if (d == nullptr) {
    return nullptr;
  }
  const auto it = d->find(key);
  return it == d->end() ? nullptr : &it->second;
}

std::optional<double> Value::exactDouble() const {
  if (const double* d = floating()) {
    return *d;
  }
  if (const std::int64_t* i = integer()) {
    const double d = static_cast<double>(*i);
    // Rounding may carry d up to 2^63, which is outside the integer range.
    if (d >= twoTo63 || static_cast<std::int64_t>(d) != *i) {
      return std::nullopt;
    }
    return d;
  }
  return std::nullopt;
}

std::optional<std::int64_t> Value::exactInteger() const {
  if (const std::int64_t* i = integer()) {
    return *i;
  }
  if (const double* d = floating()) {
    if (!(*d >= -twoTo63 && *d < twoTo63) || std::trunc(*d) != *d) {
      return std::nullopt;
    }
    return static_cast<std::int64_t>(*d);
  }
  return std::nullopt;
}

}  // namespace sf
