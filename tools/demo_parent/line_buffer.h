#pragma once

// Bytes in, whole lines out: what arrives on a pipe in pieces, split at line feeds. A parent
// should not trust even its own helper to end its lines: a line longer than maxLineLength is
// dropped whole, so memory stays bounded.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace sf::demo {

class LineBuffer {
 public:
  // Far above the longest event line (under 100 bytes).
  static constexpr std::size_t maxLineLength = 4096;

  void append(std::string_view bytes) {
    if (dropping_) {
      const auto feed = bytes.find('\n');
      if (feed == std::string_view::npos) {
        return;
      }
      bytes.remove_prefix(feed + 1);  // the end of the overlong line
      dropping_ = false;
    }
    pending_.append(bytes);
    const auto lastFeed = pending_.rfind('\n');
    const std::size_t unfinished = lastFeed == std::string::npos ? 0 : lastFeed + 1;
    if (pending_.size() - unfinished > maxLineLength) {
      pending_.erase(unfinished);
      dropping_ = true;
    }
  }

  // The next complete line without its line feed (and without a carriage return before it),
  // or nothing while no line feed has arrived.
  std::optional<std::string> next() {
    const auto feed = pending_.find('\n');
    if (feed == std::string::npos) {
      return std::nullopt;
    }
    std::string line = pending_.substr(0, feed);
    pending_.erase(0, feed + 1);
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    return line;
  }

  // At end of input: what is left after the last line feed, if anything.
  std::optional<std::string> rest() {
    if (pending_.empty()) {
      return std::nullopt;
    }
    return std::exchange(pending_, {});
  }

 private:
  std::string pending_;
  bool dropping_ = false;  // skipping to the end of a line that was too long
};

}  // namespace sf::demo
