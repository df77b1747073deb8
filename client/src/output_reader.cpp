#include "client/src/output_reader.h"

#include <algorithm>

namespace settings_follower::detail {

bool OutputReader::take(std::string_view bytes, std::deque<Event>& events) {
  if (broken_) {
    return false;
  }
  pending_.append(bytes);
  std::size_t start = 0;
  for (std::size_t feed = pending_.find('\n'); feed != std::string::npos;
       feed = pending_.find('\n', start)) {
    const std::string_view line(pending_.data() + start, feed - start);
    start = feed + 1;
    const auto event = parseLine(line);
    const bool isReady = event && std::holds_alternative<Ready>(*event);
    if (!event || isReady != (last_ == LastLine::none)) {
      return reject(line);
    }
    events.push_back(*event);
    last_ = isReady                                  ? LastLine::ready
            : std::holds_alternative<Hidden>(*event) ? LastLine::hidden
                                                     : LastLine::placement;
  }
  pending_.erase(0, start);
  if (pending_.size() > maxLineLength) {
    return reject(pending_);
  }
  return true;
}

bool OutputReader::finish() {
  if (broken_) {
    return false;
  }
  return pending_.empty() || reject(pending_);
}

bool OutputReader::reject(std::string_view line) {
  badLine_.assign(line.substr(0, std::min(line.size(), maxLineLength)));
  broken_ = true;
  pending_.clear();
  return false;
}

}  // namespace settings_follower::detail
