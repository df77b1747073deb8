#include "probe/json_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace sf::probe {

namespace {
// Below this magnitude every integral double is written exactly as an integer.
constexpr double twoTo53 = 9007199254740992.0;
}  // namespace

std::string jsonNumber(double number) {
  if (!std::isfinite(number)) {
    return "null";
  }
  if (std::trunc(number) == number && std::fabs(number) < twoTo53) {
    return std::to_string(static_cast<long long>(number));
  }
  std::array<char, 32> digits{};
  const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), number);
  return std::string(digits.data(), result.ptr);
}

std::string jsonString(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte > 0x7F) {
      std::array<char, 7> escape{};
      std::snprintf(escape.data(), escape.size(), "\\u%04x", static_cast<unsigned>(byte));
      out += escape.data();
    } else {
      out += c;
    }
  }
  return out + '"';
}

std::string jsonValue(const Value& value) {
  if (const auto* integer = value.integer()) {
    return std::to_string(*integer);
  }
  if (const auto* floating = value.floating()) {
    return jsonNumber(*floating);
  }
  if (const auto* boolean = value.boolean()) {
    return *boolean ? "true" : "false";
  }
  if (const auto* text = value.string()) {
    return jsonString(*text);
  }
  if (const auto* array = value.array()) {
    std::string out = "[";
    for (const Value& element : *array) {
      if (out.size() > 1) {
        out += ',';
      }
      out += jsonValue(element);
    }
    return out + "]";
  }
  if (const auto* dictionary = value.dictionary()) {
    std::string out = "{";
    for (const auto& [key, member] : *dictionary) {
      if (out.size() > 1) {
        out += ',';
      }
      out += jsonString(key);
      out += ':';
      out += jsonValue(member);
    }
    return out + "}";
  }
  return "null";
}

std::string jsonRect(const Rect& rect) {
  return R"({"x":)" + jsonNumber(rect.x) + R"(,"y":)" + jsonNumber(rect.y) + R"(,"width":)" +
         jsonNumber(rect.width) + R"(,"height":)" + jsonNumber(rect.height) + "}";
}

}  // namespace sf::probe
