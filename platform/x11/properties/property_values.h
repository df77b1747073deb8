#pragma once

// Reading what a GetProperty reply holds, checked before anything is read from it.

#include <xcb/xcb.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

namespace sf::platform::x11 {

// The most 32-bit values read from the root's _NET_WORKAREA (four a desktop): a bound on what
// a server or another client can make this process allocate.
inline constexpr std::uint32_t maxPropertyValues = 4096;

// The 32-bit values of a property reply, read where the reply holds them: valid while the
// reply is.
class Values32 {
 public:
  Values32() = default;
  explicit Values32(std::string_view bytes) : bytes_(bytes) {}

  std::size_t size() const { return bytes_.size() / 4; }
  bool empty() const { return size() == 0; }
  std::uint32_t operator[](std::size_t i) const {
    std::uint32_t value;  // copied: the bytes need not be aligned for a direct read
    std::memcpy(&value, bytes_.data() + 4 * i, sizeof value);
    return value;
  }
  // True when the values are these, in this order: one comparison of the bytes, as the values
  // come in this process's byte order.
  bool equals(const std::uint32_t* values, std::size_t count) const {
    return count == size() && (count == 0 || std::memcmp(bytes_.data(), values, 4 * count) == 0);
  }
  bool contains(std::uint32_t value) const {
    for (std::size_t i = 0; i < size(); ++i) {
      if ((*this)[i] == value) {
        return true;
      }
    }
    return false;
  }

 private:
  std::string_view bytes_;
};

// The 32-bit values of a property reply. Empty when the reply is missing, the property is
// absent or not of this type and format, or its length does not fit what was received.
Values32 values32(const xcb_get_property_reply_t* reply, xcb_atom_t type);

// The first 32-bit value of such a property.
std::optional<std::uint32_t> firstValue32(const xcb_get_property_reply_t* reply, xcb_atom_t type);

// The class part (the second string) of a WM_CLASS reply; nothing when the reply is missing,
// malformed or holds no second string.
std::optional<std::string_view> wmClassName(const xcb_get_property_reply_t* reply);

// The same, only when the reply holds the class whole: a NUL ends it within the reply, or the
// property ends with it.
std::optional<std::string_view> wholeWmClassName(const xcb_get_property_reply_t* reply);

}  // namespace sf::platform::x11
