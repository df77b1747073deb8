#include "client/src/end_reason.h"

#include "settings_follower/client.h"

namespace settings_follower::detail {

EndReason endReason(const EndFacts& facts) {
  if (facts.badOutput) {
    return EndReason::badOutput;
  }
  if (facts.closedByParent) {
    return EndReason::closed;
  }
  if (facts.stuck) {
    return EndReason::stuck;
  }
  if (facts.status.signal || !facts.status.code) {
    return EndReason::signaled;
  }
  if (*facts.status.code == 2 && facts.last == LastLine::none) {
    return EndReason::rejected;
  }
  if (*facts.status.code != 0) {
    return EndReason::failed;
  }
  // The helper's own clock starts after the session's, so it cannot have ended for its
  // lifetime before the session's clock reached it.
  if (facts.elapsed >= Session::lifetime) {
    return EndReason::lifetimeOver;
  }
  return facts.last == LastLine::hidden ? EndReason::settingsGone : EndReason::outputEnded;
}

}  // namespace settings_follower::detail
