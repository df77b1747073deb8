/*
 * Keeps two process-wide totals in relaxed atomics, so threads can add without a lock; the totals
 * are independent, and reading both gives no joint picture of one moment.
 */
#include "platform/x11/round_trip_counter.h"

#include <atomic>

namespace sf::platform::x11 {

namespace {
std::atomic<std::uint64_t> roundTrips{0};
std::atomic<std::uint64_t> bytesSent{0};
}  // namespace

std::uint64_t x11RoundTrips() {
  return roundTrips.load(std::memory_order_relaxed);
}

void countX11RoundTrip() {
  roundTrips.fetch_add(1, std::memory_order_relaxed);
}

std::uint64_t x11BytesSent() {
  return bytesSent.load(std::memory_order_relaxed);
}

void countX11BytesSent(std::uint64_t bytes) {
  bytesSent.fetch_add(bytes, std::memory_order_relaxed);
}

}  // namespace sf::platform::x11
