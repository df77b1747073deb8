#include "platform/x11/round_trip_counter.h"

#include <atomic>

namespace sf::platform::x11 {

namespace {
std::atomic<std::uint64_t> roundTrips{0};
}  // namespace

std::uint64_t x11RoundTrips() {
  return roundTrips.load(std::memory_order_relaxed);
}

void countX11RoundTrip() {
  roundTrips.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace sf::platform::x11
