#pragma once

// Bytes in, whole lines out: what arrives on a pipe in pieces, split at line feeds.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace demo {

class LineBuffer {
 public:
  void append(std::string_view bytes) { pending_.append(bytes); }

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
};

}  // namespace demo
