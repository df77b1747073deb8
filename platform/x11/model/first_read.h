#pragma once

// Internal to the desktop model: the first read of a crowded desktop. Reading tens of thousands
// of windows takes seconds, and the first answer is about one application: so every client's
// WM_CLASS and _NET_WM_PID are looked at first, then the clients that matter to the followed
// application are read whole (its windows, the other windows of its processes, the active
// window), and the whole read of the rest is deferred. The root is selected after them, without
// waiting: on a crowded desktop the server answers that selection only once it has gone over
// every window there is. The deferred clients are then read over the next updates in slices,
// the first of which also reads again what was read before the root's selection. A change
// before a client's selection is not lost: the read after the selection has it.

#include <chrono>
#include <cstddef>
#include <optional>

#include "platform/x11/model/model_state.h"
#include "platform/x11/model/request_batch.h"

namespace sf::platform::x11 {

// A desktop of up to this many clients is read whole all the same: in less than a tick (the
// figures are in docs/benchmark.md).
inline constexpr std::size_t crowdedDesktop = 8192;

// The deferred clients are read in slices of at most this long, no more often than every
// slicePeriod, so that the updates in between answer at once.
inline constexpr std::chrono::milliseconds deferredSlice{100};
inline constexpr std::chrono::milliseconds slicePeriod{250};

class FirstReadPlan {
 public:
  using Clock = std::chrono::steady_clock;

  // While looking, clients newly named by the lists wait here for their look (class and pid)
  // rather than for their whole read.
  bool looking() const { return looking_; }
  void startLooking() { looking_ = true; }
  void stopLooking() { looking_ = false; }
  WindowQueue& looks() { return looks_; }
  bool looksLeft() const { return !looks_.empty(); }
  // The clients looked at so far: whether the desktop is crowded.
  std::size_t looksWaiting() const { return looks_.ids().size(); }

  // Adds looks to a batch; each client looked at has its whole read deferred.
  void addLooks(ModelState& model, Batch& batch);

  // The deferred clients that have come to matter (see above) are read by the next batch.
  void readFollowedNow(ModelState& model);
  // Moves up to windowsPerBatch deferred clients to the model's read queue.
  void takeDeferred(ModelState& model);
  bool deferredLeft() const { return !deferred_.empty(); }

  // The root was selected after the first read, which took `took`.
  void rootSelected(Clock::time_point now, Clock::duration took);
  // True while slices are left to read.
  bool pending() const { return rereadAfterSelection_ || deferredLeft(); }
  // The end of the slice due at `now`, if one is.
  std::optional<Clock::time_point> sliceDue(ModelState& model, Clock::time_point now);

 private:
  bool looking_ = false;
  bool rereadAfterSelection_ = false;  // the first slice reads again what was read before
  WindowQueue looks_{TrackedWindow::toRead};
  WindowQueue deferred_{TrackedWindow::deferred};
  Clock::time_point lastSlice_;
};

}  // namespace sf::platform::x11
