#pragma once

// Why a session ended, from what the parent saw: the helper's output, its exit status, the time
// since the start, and what the session itself did.

#include <chrono>

#include "client/src/output_reader.h"
#include "settings_follower/events.h"

namespace settings_follower::detail {

struct EndFacts {
  bool badOutput = false;       // the output broke the line format
  bool closedByParent = false;  // close() came before the output ended
  bool stuck = false;           // killed for not exiting after its output ended
  ExitStatus status;
  LastLine last = LastLine::none;
  std::chrono::steady_clock::duration elapsed{};  // when its output ended
};

EndReason endReason(const EndFacts& facts);

}  // namespace settings_follower::detail
