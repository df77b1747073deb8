#pragma once

// X11 GetProperty replies built in memory, for the tests and fuzz checks of the decoders.

#include <xcb/xcb.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

namespace sf::test {

// A GetProperty reply as the server lays it out: the 32-byte fixed part, then the value.
// `claimedValues` overrides the value_len it claims.
class PropertyReply {
 public:
  PropertyReply(xcb_atom_t type, std::uint8_t format, std::string_view value,
                std::uint32_t bytesAfter = 0, std::optional<std::uint32_t> claimedValues = {}) {
    xcb_get_property_reply_t header{};
    header.response_type = 1;
    header.format = format;
    header.type = type;
    header.bytes_after = bytesAfter;
    header.value_len = claimedValues.value_or(
        static_cast<std::uint32_t>(value.size() / (format == 0 ? 1 : format / 8)));
    header.length = static_cast<std::uint32_t>((value.size() + 3) / 4);
    // Kept in 32-bit words, so the reply is aligned as xcb's own buffers are.
    words_.resize((sizeof header + value.size() + 3) / 4);
    std::memcpy(words_.data(), &header, sizeof header);
    if (!value.empty()) {  // an empty value's data() may be null, which memcpy may not take
      std::memcpy(reinterpret_cast<char*>(words_.data()) + sizeof header, value.data(),
                  value.size());
    }
  }
  static PropertyReply of32(xcb_atom_t type, const std::vector<std::uint32_t>& values,
                            std::uint32_t bytesAfter = 0) {
    return {type, 32,
            std::string_view(reinterpret_cast<const char*>(values.data()), 4 * values.size()),
            bytesAfter};
  }

  const xcb_get_property_reply_t* get() const {
    return reinterpret_cast<const xcb_get_property_reply_t*>(words_.data());
  }

 private:
  std::vector<std::uint32_t> words_;
};

}  // namespace sf::test
