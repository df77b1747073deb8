#pragma once

// Internal to the desktop model: the safety net. Every safetyNetInterval the root's
// properties, its size and monitors, and the windows of the followed application with the
// windows around them are read again, whatever the events said: an event that was missed
// would otherwise leave the model wrong for good.

#include <chrono>

#include "platform/x11/model/model_state.h"

namespace sf::platform::x11 {

inline constexpr std::chrono::seconds safetyNetInterval{5};

// Updates that come at most this far apart are taken for ticks: a safety-net read with nothing
// else to read is then sent by one update and its replies taken by the next, when the server
// has long written them, so that it costs no wait and no wake-up of its own.
inline constexpr std::chrono::seconds tickingUpdates{1};

class SafetyNet {
 public:
  using Clock = std::chrono::steady_clock;

  void start(Clock::time_point now) { last_ = now; }
  // When the net is due at `now`, marks what it reads again and gives true.
  bool cast(ModelState& model, Clock::time_point now);

 private:
  Clock::time_point last_;
};

}  // namespace sf::platform::x11
