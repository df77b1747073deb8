#include "platform/x11/properties/property_values.h"

namespace sf::platform::x11 {

namespace {

// The value bytes of a property reply of this type and format, when the reply holds as many
// bytes as it claims.
std::optional<std::string_view> valueBytes(const xcb_get_property_reply_t* reply, xcb_atom_t type,
                                           std::uint8_t format) {
  if (reply == nullptr || reply->type != type || reply->format != format) {
    return std::nullopt;
  }
  const std::uint64_t bytes = std::uint64_t{reply->value_len} * (format / 8);
  const std::uint64_t received = std::uint64_t{reply->length} * 4;
  if (bytes > received) {
    return std::nullopt;
  }
  const auto* data = static_cast<const char*>(
      xcb_get_property_value(const_cast<xcb_get_property_reply_t*>(reply)));
  return std::string_view(data, static_cast<std::size_t>(bytes));
}

}  // namespace

Values32 values32(const xcb_get_property_reply_t* reply, xcb_atom_t type) {
  const auto bytes = valueBytes(reply, type, 32);
  return bytes ? Values32(*bytes) : Values32();
}

std::optional<std::uint32_t> firstValue32(const xcb_get_property_reply_t* reply, xcb_atom_t type) {
  const Values32 values = values32(reply, type);
  if (values.empty()) {
    return std::nullopt;
  }
  return values[0];
}

std::optional<std::string_view> wmClassName(const xcb_get_property_reply_t* reply) {
  const auto bytes = valueBytes(reply, XCB_ATOM_STRING, 8);
  if (!bytes) {
    return std::nullopt;
  }
  // "instance\0class\0": the class runs from after the first NUL to the next one or the end.
  const auto instanceEnd = bytes->find('\0');
  if (instanceEnd == std::string_view::npos) {
    return std::nullopt;
  }
  std::string_view name = bytes->substr(instanceEnd + 1);
  return name.substr(0, name.find('\0'));
}

std::optional<std::string_view> wholeWmClassName(const xcb_get_property_reply_t* reply) {
  const auto name = wmClassName(reply);
  if (!name || reply->bytes_after == 0) {
    return name;
  }
  const auto bytes = valueBytes(reply, XCB_ATOM_STRING, 8);
  // The class ends before the bytes do only where a NUL ends it.
  if (name->data() + name->size() < bytes->data() + bytes->size()) {
    return name;
  }
  return std::nullopt;
}

}  // namespace sf::platform::x11
