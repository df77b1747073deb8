/*
 * Converts a Core Foundation object tree to a Value by recursion. valueFromCoreFoundation picks a
 * converter by type ID, and the array and dictionary converters call it again for what they hold,
 * with one level less to go. A part that cannot be converted becomes an empty Value without
 * failing the whole around it.
 */
#include "platform/macos/cf_value.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sf::platform {

namespace {

std::optional<std::string> utf8(CFStringRef string) {
  const CFIndex length = CFStringGetLength(string);
  // An upper bound in bytes for that many UTF-16 units, so the buffer is cut down to the bytes
  // used at the end.
  const CFIndex capacity = CFStringGetMaximumSizeForEncoding(length, kCFStringEncodingUTF8);
  if (capacity == kCFNotFound || capacity < 0) {
    return std::nullopt;
  }
  std::string bytes(static_cast<std::size_t>(capacity), '\0');
  CFIndex used = 0;
  // No loss byte: a string with a character UTF-8 cannot carry (a lone surrogate) converts
  // only in part, and then it is no string at all.
  const CFIndex converted =
      CFStringGetBytes(string, CFRangeMake(0, length), kCFStringEncodingUTF8, 0, false,
                       reinterpret_cast<UInt8*>(bytes.data()), capacity, &used);
  // `converted` counts UTF-16 units and `used` counts bytes, so only the first is compared with
  // the length: "é" gives converted 1 and used 2.
  if (converted != length || used < 0 || used > capacity) {
    return std::nullopt;
  }
  bytes.resize(static_cast<std::size_t>(used));
  return bytes;
}

Value number(CFNumberRef number) {
  if (CFNumberIsFloatType(number)) {
    double floating = 0;
    if (!CFNumberGetValue(number, kCFNumberFloat64Type, &floating)) {
      return {};
    }
    return Value(floating);
  }
  std::int64_t integer = 0;
  // Fails for an integer that does not fit, which then reads as nothing rather than as a
  // number it is not.
  if (!CFNumberGetValue(number, kCFNumberSInt64Type, &integer)) {
    return {};
  }
  return Value(integer);
}

Value array(CFArrayRef array, int depthLeft) {
  const CFIndex count = CFArrayGetCount(array);
  Value::Array elements;
  elements.reserve(static_cast<std::size_t>(count > 0 ? count : 0));
  for (CFIndex index = 0; index < count; ++index) {
    elements.push_back(valueFromCoreFoundation(CFArrayGetValueAtIndex(array, index), depthLeft));
  }
  return Value(std::move(elements));
}

Value dictionary(CFDictionaryRef dictionary, int depthLeft) {
  const CFIndex count = CFDictionaryGetCount(dictionary);
  Value::Dictionary members;
  if (count <= 0) {
    return Value(std::move(members));
  }
  // The pointers copied here are borrowed: they hold only while the dictionary does, and are not
  // released.
  std::vector<const void*> keys(static_cast<std::size_t>(count));
  std::vector<const void*> values(static_cast<std::size_t>(count));
  CFDictionaryGetKeysAndValues(dictionary, keys.data(), values.data());
  for (std::size_t index = 0; index < keys.size(); ++index) {
    const CFTypeRef key = keys[index];
    if (key == nullptr || CFGetTypeID(key) != CFStringGetTypeID()) {
      continue;
    }
    auto name = utf8(static_cast<CFStringRef>(key));
    if (!name) {
      continue;
    }
    // A value that converts to nothing still keeps its member; only an unusable key drops one.
    members.emplace(std::move(*name), valueFromCoreFoundation(values[index], depthLeft));
  }
  return Value(std::move(members));
}

}  // namespace

Value valueFromCoreFoundation(CFTypeRef object, int depthLeft) {
  // With depthLeft 1, an array of two numbers is still converted, but its elements arrive here
  // with 0 and it becomes an array of two empty values.
  if (object == nullptr || depthLeft <= 0) {
    return {};
  }
  const CFTypeID type = CFGetTypeID(object);
  // Booleans first: they must not be read as the numbers 0 and 1.
  if (type == CFBooleanGetTypeID()) {
    return Value(CFBooleanGetValue(static_cast<CFBooleanRef>(object)) != 0);
  }
  if (type == CFNumberGetTypeID()) {
    return number(static_cast<CFNumberRef>(object));
  }
  if (type == CFStringGetTypeID()) {
    auto text = utf8(static_cast<CFStringRef>(object));
    return text ? Value(std::move(*text)) : Value();
  }
  if (type == CFArrayGetTypeID()) {
    // A level is spent here and for dictionaries below; the converters pass on what they get
    // unchanged, so the recursion ends.
    return array(static_cast<CFArrayRef>(object), depthLeft - 1);
  }
  if (type == CFDictionaryGetTypeID()) {
    return dictionary(static_cast<CFDictionaryRef>(object), depthLeft - 1);
  }
  return {};
}

}  // namespace sf::platform
