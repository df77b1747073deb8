#pragma once

// Events as GoogleTest prints them in a failure: the line they stand for, or the end.

#include <ostream>

#include "settings_follower/events.h"

namespace settings_follower {

inline void PrintTo(const Event& event, std::ostream* out) {
  if (const auto* end = std::get_if<Ended>(&event)) {
    *out << "Ended{" << nameOf(end->reason) << ", code "
         << (end->status.code ? std::to_string(*end->status.code) : "none") << ", signal "
         << (end->status.signal ? std::to_string(*end->status.signal) : "none") << ", line '"
         << end->badLine << "'}";
  } else {
    *out << lineOf(event);
  }
}

inline void PrintTo(EndReason reason, std::ostream* out) {
  *out << nameOf(reason);
}

}  // namespace settings_follower
