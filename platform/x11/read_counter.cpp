/*
 * Counts reads in one process-wide table, a cell for each pair of kind and reason, and keeps the
 * time a first read was last done. Relaxed atomics let threads count without a lock, but they
 * order no other memory, so the numbers serve as statistics and not as signals.
 */
#include "platform/x11/read_counter.h"

#include <array>
#include <atomic>

namespace sf::platform::x11 {

namespace {
std::array<std::atomic<std::uint64_t>, readKindCount * readReasonCount> reads{};
// Nanoseconds of the steady clock's epoch; 0 until a first read is done.
std::atomic<std::int64_t> firstReadDone{0};

// Cells run by kind, then reason: property (1) with slice (1) is 1 * 6 + 1 = 7 of 18. Passing a
// count enumerator as the kind would index past the table.
std::size_t at(ReadKind kind, ReadReason reason) {
  return static_cast<std::size_t>(kind) * readReasonCount + static_cast<std::size_t>(reason);
}
}  // namespace

std::uint64_t x11Reads(ReadKind kind, ReadReason reason) {
  return reads[at(kind, reason)].load(std::memory_order_relaxed);
}

void countX11Read(ReadKind kind, ReadReason reason) {
  reads[at(kind, reason)].fetch_add(1, std::memory_order_relaxed);
}

std::optional<std::chrono::steady_clock::time_point> x11FirstReadDone() {
  const std::int64_t done = firstReadDone.load(std::memory_order_relaxed);
  if (done == 0) {
    return std::nullopt;
  }
  return std::chrono::steady_clock::time_point(
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(
          std::chrono::nanoseconds(done)));
}

void markX11FirstReadDone(std::chrono::steady_clock::time_point at) {
  firstReadDone.store(
      std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count(),
      std::memory_order_relaxed);
}

}  // namespace sf::platform::x11
