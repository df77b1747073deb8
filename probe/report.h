#pragma once

#include <string>
#include <string_view>

#include "follower/tick_decision.h"
#include "platform/services.h"
#include "probe/desktop_look.h"

namespace sf::probe {

// The probe's output: one JSON object, one member per line, each window and screen on a line
// of its own, ending with a line feed:
//
//   version               the probe's version, as given
//   settingsApplications  [{"pid":…,"terminated":…}, …] in the desktop's order
//   frontmostApplication  its pid, or null
//   windows               the window list front to back, each entry {"owner","layer","bounds"}
//                         with the members as the desktop gave them (null when missing); an
//                         entry that is no dictionary as it is; null when there is no list
//   screens               [{"frame":{x,y,width,height},"visibleFrame":{…}}, …], bottom-left
//                         space, the primary screen first
//   tick                  {"parentPid","check","ends","settingsWindow","line"}: what a tick
//                         of a follower started now with that parent would do
std::string report(std::string_view version, const DesktopLook& look, platform::ProcessId parentPID,
                   const TickDecision& decision);

}  // namespace sf::probe
