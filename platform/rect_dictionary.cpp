/*
 * Builds a rectangle from a dictionary, all or nothing: each of the four lookups must yield an
 * exact double.
 */
#include "platform/rect_dictionary.h"

namespace sf {

namespace {
std::optional<double> number(const Value& dictionary, std::string_view key) {
  // Null too when the value is no dictionary, which then fails like a missing key.
  const Value* v = dictionary.member(key);
  return v == nullptr ? std::nullopt : v->exactDouble();
}
}  // namespace

std::optional<Rect> rectFromDictionary(const Value& dictionary) {
  const auto x = number(dictionary, "X");
  const auto y = number(dictionary, "Y");
  const auto width = number(dictionary, "Width");
  const auto height = number(dictionary, "Height");
  if (!x || !y || !width || !height) {
    return std::nullopt;
  }
  return Rect{*x, *y, *width, *height};
}

}  // namespace sf
