#include "platform/rect_dictionary.h"

namespace sf {

namespace {
std::optional<double> number(const Value& dictionary, std::string_view key) {
  const Value* v = dictionary.member(key);
  if (v == nullptr) {
    return std::nullopt;
  }
  if (const double* d = v->floating()) {
    return *d;
  }
  if (const std::int64_t* i = v->integer()) {
    return static_cast<double>(*i);
  }
  return std::nullopt;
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
