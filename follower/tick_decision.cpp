#include "follower/tick_decision.h"

#include "follower/placement.h"
#include "follower/window_search.h"

namespace sf {

namespace {

TickDecision hiddenBy(TickCheck check) {
  return {check, Event::hidden(), false, std::nullopt};
}

TickDecision endedBy(TickCheck check) {
  return {check, std::nullopt, true, std::nullopt};
}

// The window stage: the placement under the Settings window, or hidden.
TickDecision followWindow(platform::Desktop& desktop, platform::ProcessId settingsPID,
                          TickState& state) {
  const auto bounds = findSettingsWindow(desktop.windowList(), settingsPID);
  if (!bounds) {
    return hiddenBy(TickCheck::noSettingsWindow);
  }
  const auto screens = desktop.screens();
  if (screens.empty()) {
    return {TickCheck::notPlaceable, Event::hidden(), false, bounds};
  }
  state.sawSettings = true;
  const auto position = placePanel(*bounds, screens);
  if (!position) {
    return {TickCheck::notPlaceable, Event::hidden(), false, bounds};
  }
  return {TickCheck::placed, Event::placement(position->x, position->y), false, bounds};
}

}  // namespace

std::string_view tickCheckName(TickCheck check) {
  switch (check) {
    case TickCheck::parentGone:
      return "parent gone";
    case TickCheck::lifetimeOver:
      return "lifetime over";
    case TickCheck::settingsNotRunning:
      return "settings not running";
    case TickCheck::notFrontmost:
      return "not frontmost";
    case TickCheck::noSettingsWindow:
      return "no settings window";
    case TickCheck::notPlaceable:
      return "not placeable";
    case TickCheck::placed:
      return "placed";
  }
  // Reached only by a value outside the enumerators.
  return "unknown";
}

TickDecision decideTick(platform::System& system, platform::Desktop& desktop, TickState& state) {
  if (!system.canSignal(state.parentPID)) {
    return endedBy(TickCheck::parentGone);
  }
  // Written so that an elapsed time that is not a number ends the process too.
  if (!(system.now() - state.start < maxLifetime)) {
    return endedBy(TickCheck::lifetimeOver);
  }

  const auto settings = desktop.runningApplications(settingsBundleIdentifier);
  if (settings.empty() || settings.front().isTerminated) {
    TickDecision decision = hiddenBy(TickCheck::settingsNotRunning);
    decision.terminate = state.sawSettings || system.now() - state.start > settingsGracePeriod;
    return decision;
  }
  const platform::ProcessId settingsPID = settings.front().processIdentifier;

  const auto frontmost = desktop.frontmostApplication();
  if (!frontmost || (*frontmost != state.parentPID && *frontmost != settingsPID)) {
    return hiddenBy(TickCheck::notFrontmost);
  }
  return followWindow(desktop, settingsPID, state);
}

}  // namespace sf
