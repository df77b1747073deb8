#pragma once

// The lines settings-follower writes on its standard output, as a parent reads them.
//
//   ready
//   {"visible":false}
//   {"height":264,"visible":true,"width":368,"x":332,"y":328}
//
// x and y are the panel's top-left corner in top-left screen coordinates (origin at the
// primary monitor's top-left corner, y downwards; negative left of or above it).

#include <optional>
#include <string_view>

namespace sf::demo {

struct PanelEvent {
  bool visible = false;
  // Meaningful only when visible.
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const PanelEvent&, const PanelEvent&) = default;
};

// The event a line carries, or nothing for any other line ("ready", an empty line, text that
// is not one of the two shapes). Accepts the keys in any order and JSON blanks between tokens;
// rejects unknown, missing or repeated keys, values of the wrong type and numbers outside int.
std::optional<PanelEvent> parseEventLine(std::string_view line);

}  // namespace sf::demo
