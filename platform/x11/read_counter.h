#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace sf::platform::x11 {

// Why the desktop model asked the server about something: statistics for benchmarks and
// diagnostics, counted over all models.
enum class ReadReason : std::uint8_t {
  firstRead,          // what start() reads before it returns
  slice,              // a client whose whole read the first read put off, and what is around it
  rereadAfterSelect,  // what the first read took before the root's selection, read again
  propertyNotify,     // a property that changed
  structure,          // a window newly listed, reparented, found around a client, or come to
                      // matter to the followed application
  safetyNet,          // the periodic read of the root and the followed windows
  count
};

// What was read: a window's placement (geometry, attributes, tree), a client's property, or
// something of the root (a property, its size, the monitors).
enum class ReadKind : std::uint8_t { window, property, root, count };

inline constexpr std::size_t readReasonCount = static_cast<std::size_t>(ReadReason::count);
inline constexpr std::size_t readKindCount = static_cast<std::size_t>(ReadKind::count);

std::uint64_t x11Reads(ReadKind kind, ReadReason reason);
void countX11Read(ReadKind kind, ReadReason reason);

// When a model's first read was last done: every window the first read put off read whole, and
// what came before the root's selection read again. Nothing before any was.
std::optional<std::chrono::steady_clock::time_point> x11FirstReadDone();
void markX11FirstReadDone(std::chrono::steady_clock::time_point at);

}  // namespace sf::platform::x11
