#pragma once

#include <optional>

#include "platform/rect.h"
#include "platform/services.h"

namespace sf {

// Picks the Settings application's main window out of a window list (front to back): the
// first entry owned by `settingsPID`, on layer 0, with bounds whose members are all numbers
// that a double holds exactly and that are wider than 300 points. Returns its bounds in
// top-left space, or nothing when there is no such entry or its bounds lack a member a
// rectangle needs. Entries behind the first qualifying one are never looked at.
std::optional<Rect> findSettingsWindow(const Value& windowList, platform::ProcessId settingsPID);

}  // namespace sf
