#pragma once

#include <string>

#include "follower/tick_decision.h"
#include "platform/services.h"
#include "probe/desktop_look.h"

namespace sf::probe {

// The decision in one sentence of plain words, with the numbers from the look that settled
// it: which check failed and what it found instead of what it needs, or where the panel goes.
std::string reason(const DesktopLook& look, platform::ProcessId parentPID,
                   const TickDecision& decision);

}  // namespace sf::probe
