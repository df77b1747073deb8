#include "platform/x11/monitors.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/x11/reply.h"

namespace sf::platform::x11 {

std::vector<Rect> monitorsFromReply(const xcb_randr_get_monitors_reply_t& reply) {
  // Each monitor is a fixed part followed by its outputs; both are checked to lie inside the
  // bytes received before they are read, whatever counts the server put in the reply.
  const auto* begin = reinterpret_cast<const std::uint8_t*>(&reply);
  // The length counts four-byte units after the header: one monitor with one output is 24 + 4
  // bytes, a length of 7.
  const std::uint8_t* end = begin + replyHeaderBytes + 4 * static_cast<std::size_t>(reply.length);
  std::vector<Rect> monitors;
  std::optional<std::size_t> primary;
  auto it = xcb_randr_get_monitors_monitors_iterator(&reply);
  for (std::uint32_t i = 0; i < reply.nMonitors; ++i) {
    const auto* at = reinterpret_cast<const std::uint8_t*>(it.data);
    // The fixed part is checked first, because nOutput lies inside it.
    if (at < begin || end - at < static_cast<std::ptrdiff_t>(sizeof(xcb_randr_monitor_info_t)) ||
        end - at - static_cast<std::ptrdiff_t>(sizeof(xcb_randr_monitor_info_t)) <
            4 * static_cast<std::ptrdiff_t>(it.data->nOutput)) {
      break;
    }
    const xcb_randr_monitor_info_t& m = *it.data;
    if (m.width > 0 && m.height > 0) {
      if (m.primary != 0 && !primary) {
        // An index among the monitors kept, not the server's: those without an area are skipped.
        primary = monitors.size();
      }
      monitors.push_back({static_cast<double>(m.x), static_cast<double>(m.y),
                          static_cast<double>(m.width), static_cast<double>(m.height)});
    }
    xcb_randr_monitor_info_next(&it);
  }
  if (primary) {
    // With the primary at index 2, A B C D becomes C A B D.
    std::rotate(monitors.begin(), monitors.begin() + static_cast<std::ptrdiff_t>(*primary),
                monitors.begin() + static_cast<std::ptrdiff_t>(*primary) + 1);
  }
  return monitors;
}

}  // namespace sf::platform::x11
