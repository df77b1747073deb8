#pragma once

#include <optional>

#include "platform/rect.h"
#include "platform/services.h"

namespace sf {

// Windows this narrow or narrower are Settings' side panels and sheets, not its main window.
inline constexpr double minSettingsWindowWidth = 300;

// How one window-list entry measures up to Settings' main window: the first test it fails, in
// the order the search makes them, or `fits`.
enum class WindowFit {
  notOwned,          // not a dictionary, or not owned by Settings' process
  notOnLayerZero,    // not an ordinary window
  boundsNotNumbers,  // no bounds dictionary, or a member of it that a double does not hold
  tooNarrow,         // no width, or one of minSettingsWindowWidth or less
  fits,
};
WindowFit settingsWindowFit(const Value& entry, platform::ProcessId settingsPID);

// A window list is searched only when it is a list whose every element is a dictionary.
bool isListOfDictionaries(const Value& list);

// Picks the Settings application's main window out of a window list (front to back): the
// first entry owned by `settingsPID`, on layer 0, with bounds whose members are all numbers
// that a double holds exactly and that are wider than 300 points. Returns its bounds in
// top-left space, or nothing when there is no such entry or its bounds lack a member a
// rectangle needs. Entries behind the first qualifying one are never looked at.
std::optional<Rect> findSettingsWindow(const Value& windowList, platform::ProcessId settingsPID);

}  // namespace sf
