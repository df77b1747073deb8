#pragma once

#include <optional>

#include "platform/rect.h"
#include "platform/value.h"

namespace sf {

// Reads a rectangle from its dictionary form: numbers under "X", "Y", "Width" and
// "Height". Nothing when the value is no dictionary or one of the four is missing or is
// not a number a double holds exactly (Value::exactDouble: an integer beyond 2^53 that a
// double would round does not count); other members are not looked at.
std::optional<Rect> rectFromDictionary(const Value& dictionary);

}  // namespace sf
