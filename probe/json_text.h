#pragma once

// JSON text for what the window server reported, whatever it holds.

#include <string>
#include <string_view>

#include "platform/rect.h"
#include "platform/value.h"

namespace sf::probe {

// A number as JSON: integral values without a fraction, others in the shortest form that
// reads back to the same double; null when it is not finite (JSON has no NaN or infinity).
std::string jsonNumber(double number);

// A JSON string: quotes, backslashes and control characters escaped, every byte above 0x7F
// written as \u00XX, so that the text is valid JSON whatever bytes the text held.
std::string jsonString(std::string_view text);

// Any value: nothing as null, numbers, booleans, text, lists and dictionaries (keys in
// lexicographic order), compact.
std::string jsonValue(const Value& value);

// {"x":…,"y":…,"width":…,"height":…}
std::string jsonRect(const Rect& rect);

}  // namespace sf::probe
