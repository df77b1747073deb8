#include <charconv>
#include <cstddef>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>

#include "settings_follower/events.h"

namespace settings_follower {

namespace {

// Reads the line front to back, exactly as the format spells it.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}

  bool literal(std::string_view expected) {
    if (!text_.starts_with(expected)) {
      return false;
    }
    text_.remove_prefix(expected.size());
    return true;
  }

  // "0" or an optional minus and digits without a leading zero, within 64 bits.
  std::optional<std::int64_t> integer() {
    const std::size_t sign = text_.starts_with('-') ? 1 : 0;
    std::size_t digits = 0;
    while (sign + digits < text_.size() && text_[sign + digits] >= '0' &&
           text_[sign + digits] <= '9') {
      ++digits;
    }
    if (digits == 0 || (text_[sign] == '0' && (digits > 1 || sign == 1))) {
      return std::nullopt;
    }
    std::int64_t value = 0;
    const char* last = text_.data() + sign + digits;
    const auto [end, error] = std::from_chars(text_.data(), last, value);
    if (error != std::errc() || end != last) {
      return std::nullopt;
    }
    text_.remove_prefix(sign + digits);
    return value;
  }

  std::optional<std::int64_t> size() {
    if (text_.starts_with('-')) {
      return std::nullopt;
    }
    const auto value = integer();
    return value && *value > 0 ? value : std::nullopt;
  }

  bool atEnd() const { return text_.empty(); }

 private:
  std::string_view text_;
};

std::optional<Placement> placement(std::string_view line) {
  Cursor cursor(line);
  std::optional<std::int64_t> height, width, x, y;
  if (cursor.literal(R"({"height":)") && (height = cursor.size()) &&
      cursor.literal(R"(,"visible":true,"width":)") && (width = cursor.size()) &&
      cursor.literal(R"(,"x":)") && (x = cursor.integer()) && cursor.literal(R"(,"y":)") &&
      (y = cursor.integer()) && cursor.literal("}") && cursor.atEnd()) {
    return Placement{*x, *y, *width, *height};
  }
  return std::nullopt;
}

}  // namespace

std::optional<Event> parseLine(std::string_view line) {
  if (line == "ready") {
    return Ready{};
  }
  if (line == R"({"visible":false})") {
    return Hidden{};
  }
  if (auto p = placement(line)) {
    return *p;
  }
  return std::nullopt;
}

std::string lineOf(const Event& event) {
  if (std::holds_alternative<Ready>(event)) {
    return "ready";
  }
  if (std::holds_alternative<Hidden>(event)) {
    return R"({"visible":false})";
  }
  if (const auto* p = std::get_if<Placement>(&event)) {
    return R"({"height":)" + std::to_string(p->height) + R"(,"visible":true,"width":)" +
           std::to_string(p->width) + R"(,"x":)" + std::to_string(p->x) + R"(,"y":)" +
           std::to_string(p->y) + "}";
  }
  return {};
}

std::string_view nameOf(EndReason reason) {
  switch (reason) {
    case EndReason::closed:
      return "closed";
    case EndReason::settingsGone:
      return "settingsGone";
    case EndReason::lifetimeOver:
      return "lifetimeOver";
    case EndReason::outputEnded:
      return "outputEnded";
    case EndReason::rejected:
      return "rejected";
    case EndReason::signaled:
      return "signaled";
    case EndReason::failed:
      return "failed";
    case EndReason::stuck:
      return "stuck";
    case EndReason::badOutput:
      return "badOutput";
  }
  return "unknown";
}

}  // namespace settings_follower
