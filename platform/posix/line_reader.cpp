#include "platform/posix/line_reader.h"

#include <algorithm>

namespace sf::platform {

bool LineReader::fill() {
  pending_.clear();
  position_ = 0;
  if (ended_) {
    return false;
  }
  char buffer[chunkSize];
  const long count = source_(buffer, sizeof buffer);
  if (count <= 0) {
    ended_ = true;
    return false;
  }
  pending_.assign(buffer, std::min(static_cast<std::size_t>(count), chunkSize));
  return true;
}

std::optional<std::string> LineReader::next() {
  std::string line;
  bool cut = false;
  bool started = false;
  for (;;) {
    if (position_ == pending_.size() && !fill()) {
      // End of input: a last line without a line feed still counts as a line.
      if (!started) {
        return std::nullopt;
      }
      return line;
    }
    started = true;
    const std::size_t feed = pending_.find('\n', position_);
    const std::size_t end = feed == std::string::npos ? pending_.size() : feed;
    const std::size_t length = end - position_;
    const std::size_t room = maxLineLength - line.size();
    line.append(pending_, position_, std::min(length, room));
    cut = cut || length > room;
    position_ = end;
    if (feed != std::string::npos) {
      ++position_;
      // A cut line lost its end, so a carriage return left in it is the line's own byte.
      if (!cut && !line.empty() && line.back() == '\r') {
        line.pop_back();
      }
      return line;
    }
  }
}

}  // namespace sf::platform
