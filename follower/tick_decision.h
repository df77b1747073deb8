#pragma once

#include <optional>
#include <string_view>

#include "follower/event.h"
#include "platform/rect.h"
#include "platform/services.h"

namespace sf {

// The application followed, and the decision's two spans of time since following started, in
// seconds: after the first the process ends at the next tick, and after the second it ends
// at the first tick that finds Settings not running even when Settings was never followed.
inline constexpr std::string_view settingsBundleIdentifier = "com.apple.systempreferences";
inline constexpr double maxLifetime = 300;
inline constexpr double settingsGracePeriod = 10;

// The check of a tick that settled its outcome, in the order the tick makes them.
enum class TickCheck {
  parentGone,          // the parent cannot be signalled: the process ends
  lifetimeOver,        // the lifetime has passed: the process ends
  settingsNotRunning,  // hidden; the process ends when Settings was followed or the grace passed
  notFrontmost,        // neither Settings nor the parent is frontmost: hidden
  noSettingsWindow,    // Settings shows no main window: hidden
  notPlaceable,        // no screen, or a position beyond what integers hold: hidden
  placed,              // the panel below the Settings window
};

// The check's name as a user reads it ("parent gone", "placed", ...).
std::string_view tickCheckName(TickCheck check);

// What one tick does: write `event` (unless it repeats the last line), then end the process
// when `terminate` is set.
struct TickDecision {
  TickCheck check = TickCheck::parentGone;
  std::optional<Event> event;  // nothing: the tick writes no line
  bool terminate = false;
  std::optional<Rect> settingsWindow;  // the window followed (top-left space), when found
};

// What the tick takes from the system and the desktop, and what it remembers between ticks.
struct TickState {
  platform::ProcessId parentPID = 0;
  double start = 0;          // the system's time when following started
  bool sawSettings = false;  // set once a placement is computed against a known screen
};

// Decides one tick from what the system and the desktop answer now, asking them in the
// tick's order and no further than the decision needs (the screens are read once, and only
// for a Settings window found). Writes nothing and ends nothing: the caller acts on the
// decision. Sets state.sawSettings once Settings' window is found with a screen to place the
// panel on, before the panel's coordinates are worked out.
TickDecision decideTick(platform::System& system, platform::Desktop& desktop, TickState& state);

}  // namespace sf
