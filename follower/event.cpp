/*
 * Builds the parent's JSON lines by hand and writes each one, line feed included, through the
 * system interface.
 */
#include "follower/event.h"

namespace sf {

std::string eventText(const Event& event) {
  // Coordinates are ignored here, so all hidden events yield identical text.
  if (!event.visible) {
    return R"({"visible":false})";
  }
  return R"({"height":)" + std::to_string(panelHeight) + R"(,"visible":true,"width":)" +
         std::to_string(panelWidth) + R"(,"x":)" + std::to_string(event.x) + R"(,"y":)" +
         std::to_string(event.y) + "}";
}

bool emit(platform::System& system, std::string_view text) {
  std::string line;
  line.reserve(text.size() + 1);
  line.append(text);
  line.push_back('\n');
  return system.writeStandardOutput(line);
}

}  // namespace sf
