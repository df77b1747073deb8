/*
 * Finds the Settings window by running each window-list entry through ordered tests: owner, layer,
 * then bounds. The whole list is checked for shape first, so one element that is not a dictionary
 * rejects it all. The first entry that fits ends the search, and its bounds become the rectangle
 * returned.
 */
#include "follower/window_search.h"

#include <limits>

#include "platform/rect_dictionary.h"

namespace sf {

namespace {

bool ownedBy(const Value& entry, platform::ProcessId pid) {
  const Value* owner = entry.member(platform::windowOwnerPidKey);
  if (owner == nullptr) {
    return false;
  }
  // Only a value that is exactly a 32-bit process id counts: 812.5 or 2^32 + 812 do not.
  const auto id = owner->exactInteger();
  // The range is tested in 64 bits, before the id is treated as a process id.
  return id && *id >= std::numeric_limits<platform::ProcessId>::min() &&
         *id <= std::numeric_limits<platform::ProcessId>::max() && *id == pid;
}

bool onLayerZero(const Value& entry) {
  const Value* layer = entry.member(platform::windowLayerKey);
  if (layer == nullptr) {
    return false;
  }
  const auto value = layer->exactInteger();
  return value && *value == 0;
}

// A bounds dictionary of numbers only (a member of any other kind rules the entry out), with
// a width above the side panels'.
WindowFit boundsFit(const Value* bounds) {
  const Value::Dictionary* members = bounds != nullptr ? bounds->dictionary() : nullptr;
  if (members == nullptr) {
    return WindowFit::boundsNotNumbers;
  }
  std::optional<double> width;
  // Goes through every member even after the width is found, because a later one that is not a
  // number still rules the entry out.
  for (const auto& [key, value] : *members) {
    const auto number = value.exactDouble();
    if (!number) {
      return WindowFit::boundsNotNumbers;
    }
    if (key == "Width") {
      width = number;
    }
  }
  // The limit itself is excluded: a width of 300 is too narrow, 300.5 fits. A missing width also
  // counts as too narrow.
  return width && *width > minSettingsWindowWidth ? WindowFit::fits : WindowFit::tooNarrow;
}

}  // namespace

WindowFit settingsWindowFit(const Value& entry, platform::ProcessId settingsPID) {
  if (!ownedBy(entry, settingsPID)) {
    return WindowFit::notOwned;
  }
  if (!onLayerZero(entry)) {
    return WindowFit::notOnLayerZero;
  }
  return boundsFit(entry.member(platform::windowBoundsKey));
}

bool isListOfDictionaries(const Value& list) {
  const Value::Array* entries = list.array();
  if (entries == nullptr) {
    return false;
  }
  for (const Value& entry : *entries) {
    if (entry.dictionary() == nullptr) {
      return false;
    }
  }
  return true;
}

std::optional<Rect> findSettingsWindow(const Value& windowList, platform::ProcessId settingsPID) {
  if (!isListOfDictionaries(windowList)) {
    return std::nullopt;
  }
  for (const Value& entry : *windowList.array()) {
    if (settingsWindowFit(entry, settingsPID) == WindowFit::fits) {
      // The bounds member exists here because the entry fitted. If it lacks a field the rectangle
      // needs, the result is nothing and the search does not move on to the next entry.
      return rectFromDictionary(*entry.member(platform::windowBoundsKey));
    }
  }
  return std::nullopt;
}

}  // namespace sf
