#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/services.h"

namespace sf {

// The panel's size, fixed for every placement.
inline constexpr std::int64_t panelWidth = 368;
inline constexpr std::int64_t panelHeight = 264;

// What the parent is told: hide the panel, or show it with its top-left corner at (x, y)
// in top-left space.
struct Event {
  bool visible = false;
  std::int64_t x = 0;
  std::int64_t y = 0;

  static Event hidden() { return {}; }
  static Event placement(std::int64_t x, std::int64_t y) { return {true, x, y}; }
};

// The event as one line of compact JSON, keys in lexicographic order, no line feed:
// {"visible":false} or {"height":264,"visible":true,"width":368,"x":332,"y":328}.
std::string eventText(const Event& event);

// Writes `text` and a line feed to standard output in one write. False when the write
// failed (the parent no longer reads).
bool emit(platform::System& system, std::string_view text);

}  // namespace sf
