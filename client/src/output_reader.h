#pragma once

// The helper's standard output as it arrives, in pieces: split into lines, each checked against
// the line format and turned into its event. The first line must be "ready", and no later one;
// a line that breaks the format stops the reading for good.

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

#include "settings_follower/events.h"

namespace settings_follower::detail {

// What the last line said, which tells part of why the output ended.
enum class LastLine { none, ready, hidden, placement };

class OutputReader {
 public:
  // Far above the longest line the format allows (under 100 bytes): memory stays bounded.
  static constexpr std::size_t maxLineLength = 256;

  // Takes the next bytes and appends the events of the lines they complete. False once the
  // output broke the format (then badLine() says where); later bytes are not read.
  bool take(std::string_view bytes, std::deque<Event>& events);
  // The output has ended: false when it ended inside a line.
  bool finish();

  bool broken() const { return broken_; }
  const std::string& badLine() const { return badLine_; }
  LastLine last() const { return last_; }

 private:
  bool reject(std::string_view line);

  std::string pending_;
  LastLine last_ = LastLine::none;
  bool broken_ = false;
  std::string badLine_;
};

}  // namespace settings_follower::detail
