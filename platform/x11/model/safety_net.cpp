#include "platform/x11/model/safety_net.h"

namespace sf::platform::x11 {

bool SafetyNet::cast(ModelState& model, Clock::time_point now) {
  if (now - last_ < safetyNetInterval) {
    return false;
  }
  last_ = now;
  model.markRootStale(ReadReason::safetyNet);
  // The candidates still of the followed class; the others are dropped.
  std::erase_if(model.followedWindows, [&model](xcb_window_t id) { return !model.isFollowed(id); });
  for (const xcb_window_t id : model.followedWindows) {
    walkOut(model, id, [&model](xcb_window_t at, const TrackedWindow&) {
      model.queueRead(at, model.windows.at(at), ReadReason::safetyNet);
      return true;
    });
  }
  return true;
}

}  // namespace sf::platform::x11
