#include "tools/demo_parent/event_line.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>

namespace sf::demo {

namespace {

// A cursor over one line of flat JSON: an object whose keys are plain strings and whose values
// are integers or booleans. That is all the follower ever writes, so nothing more is read.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  void skipBlanks() {
    while (!text_.empty() && (text_[0] == ' ' || text_[0] == '\t' || text_[0] == '\r')) {
      text_.remove_prefix(1);
    }
  }

  bool take(char c) {
    skipBlanks();
    if (text_.empty() || text_[0] != c) {
      return false;
    }
    text_.remove_prefix(1);
    return true;
  }

  bool takeWord(std::string_view word) {
    skipBlanks();
    if (!text_.starts_with(word)) {
      return false;
    }
    text_.remove_prefix(word.size());
    return true;
  }

  // A key: letters only between quotes (no escapes are needed for the follower's keys).
  std::optional<std::string_view> key() {
    if (!take('"')) {
      return std::nullopt;
    }
    const auto end = text_.find('"');
    if (end == std::string_view::npos) {
      return std::nullopt;
    }
    const std::string_view name = text_.substr(0, end);
    text_.remove_prefix(end + 1);
    return name;
  }

  // A JSON integer: optional minus, no leading zeros, no fraction or exponent, within int.
  std::optional<int> integer() {
    skipBlanks();
    const std::size_t sign = text_.starts_with('-') ? 1 : 0;
    std::size_t digits = 0;
    while (sign + digits < text_.size() && text_[sign + digits] >= '0' &&
           text_[sign + digits] <= '9') {
      ++digits;
    }
    if (digits == 0 || (digits > 1 && text_[sign] == '0')) {
      return std::nullopt;
    }
    int value = 0;
    const char* first = text_.data();
    const char* last = first + sign + digits;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last) {
      return std::nullopt;  // out of range for int
    }
    text_.remove_prefix(sign + digits);
    return value;
  }

  bool atEnd() {
    skipBlanks();
    return text_.empty();
  }

 private:
  std::string_view text_;
};

// The keys of the placement's numbers and where each goes.
struct NumberKey {
  std::string_view name;
  int PanelEvent::*field;
};
constexpr NumberKey numberKeys[] = {
    {"x", &PanelEvent::x},
    {"y", &PanelEvent::y},
    {"width", &PanelEvent::width},
    {"height", &PanelEvent::height},
};

}  // namespace

std::optional<PanelEvent> parseEventLine(std::string_view line) {
  Reader reader(line);
  if (!reader.take('{')) {
    return std::nullopt;
  }
  PanelEvent event;
  std::optional<bool> visible;
  // Which number keys were seen, to reject repeats and to check the set at the end.
  std::array<bool, std::size(numberKeys)> seen{};

  bool first = true;
  while (!reader.take('}')) {
    if (!first && !reader.take(',')) {
      return std::nullopt;
    }
    first = false;
    const auto key = reader.key();
    if (!key || !reader.take(':')) {
      return std::nullopt;
    }
    if (*key == "visible") {
      if (visible) {
        return std::nullopt;
      }
      if (reader.takeWord("true")) {
        visible = true;
      } else if (reader.takeWord("false")) {
        visible = false;
      } else {
        return std::nullopt;
      }
      continue;
    }
    const auto* const number = std::find_if(std::begin(numberKeys), std::end(numberKeys),
                                            [&](const NumberKey& k) { return k.name == *key; });
    if (number == std::end(numberKeys)) {
      return std::nullopt;  // a key the follower does not write
    }
    const auto index = static_cast<std::size_t>(number - std::begin(numberKeys));
    const auto value = reader.integer();
    if (seen[index] || !value) {
      return std::nullopt;
    }
    seen[index] = true;
    event.*(number->field) = *value;
  }
  if (!reader.atEnd() || !visible) {
    return std::nullopt;
  }
  // The two shapes: hidden has no other key, visible has all four numbers.
  const auto numbers = std::count(seen.begin(), seen.end(), true);
  if (*visible ? numbers != std::ssize(numberKeys) : numbers != 0) {
    return std::nullopt;
  }
  event.visible = *visible;
  return event;
}

}  // namespace sf::demo
