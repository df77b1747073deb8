#pragma once

#include <cstdint>

namespace sf::platform::x11 {

// How many times this process has waited for the X server to answer requests it had sent:
// a statistic for benchmarks and diagnostics, counted over all connections.
std::uint64_t x11RoundTrips();

// Called by the connection each time it waits for the server.
void countX11RoundTrip();

// How many bytes of requests this process has sent to X servers, over all connections.
std::uint64_t x11BytesSent();
void countX11BytesSent(std::uint64_t bytes);

}  // namespace sf::platform::x11
