#include "probe/json_text.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace sf::probe {

namespace {

// Below this magnitude every integral double is written exactly as an integer.
constexpr double twoTo53 = 9007199254740992.0;

// A positive decimal number: mantissa × 10^exponent.
struct Decimal {
  std::uint64_t mantissa = 0;
  int exponent = 0;
};

// Reads what printf's %e wrote ("d.ddde±x"), digits as they are.
Decimal decimalFromScientific(const char* text) {
  Decimal decimal;
  int fractionDigits = 0;
  bool inFraction = false;
  const char* cursor = text;
  for (; *cursor != 'e'; ++cursor) {
    if (*cursor == '.') {
      inFraction = true;
      continue;
    }
    decimal.mantissa = decimal.mantissa * 10 + static_cast<std::uint64_t>(*cursor - '0');
    fractionDigits += inFraction ? 1 : 0;
  }
  decimal.exponent = static_cast<int>(std::strtol(cursor + 1, nullptr, 10)) - fractionDigits;
  return decimal;
}

Decimal withoutTrailingZeros(Decimal decimal) {
  while (decimal.mantissa % 10 == 0 && decimal.mantissa != 0) {
    decimal.mantissa /= 10;
    ++decimal.exponent;
  }
  return decimal;
}

double readBack(const Decimal& decimal) {
  std::array<char, 40> text{};
  std::snprintf(text.data(), text.size(), "%llue%d",
                static_cast<unsigned long long>(decimal.mantissa), decimal.exponent);
  return std::strtod(text.data(), nullptr);
}

// The fewest significant digits that read back as `number` (positive and finite), the ones
// closest to it when several do: what the shortest form of std::to_chars gives. printf's %e
// rounds correctly at every precision, so the first precision whose digits read back is the
// shortest. Only at a power of two, where the doubles below are twice as close as those
// above, can digits rounded down fail while the next ones up read back. (std::to_chars itself
// is not used: Apple's C++ library has it for doubles only from macOS 13.3 on.) printf and
// strtod work in the "C" locale, which the probe never changes.
Decimal shortestDecimal(double number) {
  Decimal decimal;
  for (int precision = 0; precision <= 16; ++precision) {
    std::array<char, 40> text{};
    std::snprintf(text.data(), text.size(), "%.*e", precision, number);
    decimal = decimalFromScientific(text.data());
    const double rounded = readBack(decimal);
    if (rounded == number) {
      return withoutTrailingZeros(decimal);
    }
    if (rounded < number) {
      Decimal above = decimal;
      ++above.mantissa;
      if (readBack(above) == number) {
        return withoutTrailingZeros(above);
      }
    }
  }
  return withoutTrailingZeros(decimal);  // 17 digits always read back
}

// The shortest form of std::to_chars: the digits above, in fixed or scientific notation,
// whichever is shorter, fixed on a tie; a fixed integer is written with its exact digits.
std::string shortestText(double number) {
  const Decimal decimal = shortestDecimal(number);
  const std::string digits = std::to_string(decimal.mantissa);
  const int count = static_cast<int>(digits.size());
  const int exponent = decimal.exponent;
  const int scientificExponent = exponent + count - 1;
  const int fixedLength =
      exponent >= 0 ? count + exponent : (count > -exponent ? count + 1 : 2 - exponent);
  const int scientificLength =
      count + (count > 1 ? 1 : 0) + 2 + (std::abs(scientificExponent) >= 100 ? 3 : 2);
  if (fixedLength <= scientificLength) {
    if (exponent > 0) {
      std::array<char, 40> text{};
      std::snprintf(text.data(), text.size(), "%.0f", number);
      return text.data();
    }
    if (exponent == 0) {
      return digits;
    }
    if (count > -exponent) {
      const auto point = static_cast<std::size_t>(count + exponent);
      return digits.substr(0, point) + '.' + digits.substr(point);
    }
    return "0." + std::string(static_cast<std::size_t>(-exponent - count), '0') + digits;
  }
  std::string text = digits.substr(0, 1);
  if (count > 1) {
    text += '.' + digits.substr(1);
  }
  std::array<char, 16> power{};
  std::snprintf(power.data(), power.size(), "e%c%02d", scientificExponent < 0 ? '-' : '+',
                std::abs(scientificExponent));
  return text + power.data();
}

}  // namespace

std::string jsonNumber(double number) {
  if (!std::isfinite(number)) {
    return "null";
  }
  if (std::trunc(number) == number && std::fabs(number) < twoTo53) {
    return std::to_string(static_cast<long long>(number));
  }
  if (!std::signbit(number)) {
    return shortestText(number);
  }
  std::string text = "-";
  text += shortestText(-number);
  return text;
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
