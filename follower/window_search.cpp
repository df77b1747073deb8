#include "follower/window_search.h"

#include <limits>

#include "platform/rect_dictionary.h"

namespace sf {

namespace {

// Windows this narrow or narrower are Settings' side panels and sheets, not its main window.
constexpr double minSettingsWindowWidth = 300;

bool ownedBy(const Value& entry, platform::ProcessId pid) {
  const Value* owner = entry.member(platform::windowOwnerPidKey);
  if (owner == nullptr) {
    return false;
  }
  // Only a value that is exactly a 32-bit process id counts: 812.5 or 2^32 + 812 do not.
  const auto id = owner->exactInteger();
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
bool numericAndWideEnough(const Value& bounds) {
  const Value::Dictionary* members = bounds.dictionary();
  if (members == nullptr) {
    return false;
  }
  std::optional<double> width;
  for (const auto& [key, value] : *members) {
    const auto number = value.exactDouble();
    if (!number) {
      return false;
    }
    if (key == "Width") {
      width = number;
    }
  }
  return width && *width > minSettingsWindowWidth;
}

// A list counts only when every element is a dictionary.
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

}  // namespace

std::optional<Rect> findSettingsWindow(const Value& windowList, platform::ProcessId settingsPID) {
  if (!isListOfDictionaries(windowList)) {
    return std::nullopt;
  }
  for (const Value& entry : *windowList.array()) {
    if (!ownedBy(entry, settingsPID) || !onLayerZero(entry)) {
      continue;
    }
    const Value* bounds = entry.member(platform::windowBoundsKey);
    if (bounds == nullptr || !numericAndWideEnough(*bounds)) {
      continue;
    }
    return rectFromDictionary(*bounds);
  }
  return std::nullopt;
}

}  // namespace sf
