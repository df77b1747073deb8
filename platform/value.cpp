/*
 * Looks inside a loosely typed value: finds members, compares by content, and converts numbers
 * only where nothing is lost.
 */
#include "platform/value.h"

#include "platform/number.h"

namespace sf {

const Value* Value::member(std::string_view key) const {
  const Dictionary* d = dictionary();
  if (d == nullptr) {
    return nullptr;
  }
  const auto it = d->find(key);
  return it == d->end() ? nullptr : &it->second;
}

Value::Array* Value::unsharedArray() {
  return unshared<Array>();
}

Value::Dictionary* Value::unsharedDictionary() {
  return unshared<Dictionary>();
}

bool operator==(const Value& a, const Value& b) {
  // Kinds must match first: integer 1 and floating-point 1.0 are unequal, and b holds a's kind in
  // the branches below.
  if (a.data_.index() != b.data_.index()) {
    return false;
  }
  // The variant's own comparison, used at the end, would compare the shared pointers' addresses,
  // not what they hold.
  if (const Value::Array* list = a.array()) {
    return *list == *b.array();
  }
  if (const Value::Dictionary* members = a.dictionary()) {
    return *members == *b.dictionary();
  }
  return a.data_ == b.data_;
}

std::optional<double> Value::exactDouble() const {
  if (const double* d = floating()) {
    return *d;
  }
  if (const std::int64_t* i = integer()) {
    // Exact when the double converts back to the same integer (rounding may also have
    // carried it up to 2^63, outside the range).
    const double d = static_cast<double>(*i);
    // For 2^53 + 1 the double is 2^53, which differs, so the answer is nothing; an empty
    // wholeInt64 result differs too.
    if (wholeInt64(d) != *i) {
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
    return wholeInt64(*d);
  }
  return std::nullopt;
}

}  // namespace sf
