#include "platform/posix/run_loop_application.h"

#include <algorithm>
#include <thread>

namespace sf::platform {

namespace {
// The shortest interval a timer is given: with a zero or negative one the timer would be due
// again at once and the main loop would spin without ever waiting. 0.1 ms lies far below
// any interval asked for here (the tick's is 0.3 s).
constexpr double shortestTimerInterval = 0.0001;
}  // namespace

RunLoopApplication::RepeatingTimer::RepeatingTimer(Clock::duration interval,
                                                   std::function<void()> callback)
    : interval_(interval), nextFire_(Clock::now() + interval), callback_(std::move(callback)) {}

void RunLoopApplication::RepeatingTimer::fire(Clock::time_point now) {
  nextFire_ += interval_;
  if (nextFire_ <= now) {
    nextFire_ = now + interval_;
  }
  callback_();
}

RunLoopApplication::RunLoopApplication(const DesktopMaker& makeDesktop)
    : desktop_(makeDesktop(directProcessCheck())) {}

RunLoopApplication::RunLoopApplication(std::unique_ptr<Desktop> desktop)
    : desktop_(std::move(desktop)) {}

RunLoopApplication::~RunLoopApplication() {
  // A thread that is still inside dispatchToMain holds the lock while it wakes the wait,
  // which must outlive that.
  const std::lock_guard lock(queueMutex_);
}

void RunLoopApplication::scheduleRepeatingTimer(double intervalSeconds,
                                                std::function<void()> callback) {
  const auto interval = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(std::max(intervalSeconds, shortestTimerInterval)));
  timers_.emplace_back(interval, std::move(callback));
}

void RunLoopApplication::dispatchToMain(std::function<void()> work) {
  // Woken under the lock: once the main thread sees the work it may run it, leave the loop
  // and destroy the application, and this thread must be done with the wait by then.
  const std::lock_guard lock(queueMutex_);
  queue_.push_back(std::move(work));
  queued_.store(queue_.size(), std::memory_order_release);
  wait_.wake();
}

void RunLoopApplication::dispatchToBackground(std::function<void()> work) {
  // The thread may stay blocked (on standard input, say) until the process ends.
  std::thread(std::move(work)).detach();
}

void RunLoopApplication::terminate() {
  terminated_ = true;
}

std::optional<RunLoopApplication::Clock::time_point> RunLoopApplication::fireDueTimers() {
  // By index, over the timers there were when the round began: a callback may schedule a
  // timer, which a deque adds without moving the others.
  std::optional<Clock::time_point> next;
  const std::size_t count = timers_.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (terminated_) {
      return std::nullopt;
    }
    RepeatingTimer& timer = timers_[i];
    const auto now = Clock::now();
    if (timer.nextFire() <= now) {
      timer.fire(now);
    }
    next = next ? std::min(*next, timer.nextFire()) : timer.nextFire();
  }
  return next;
}

std::function<void()> RunLoopApplication::takeWork() {
  // Most rounds find nothing queued; they take no lock.
  if (queued_.load(std::memory_order_acquire) == 0) {
    return {};
  }
  const std::lock_guard lock(queueMutex_);
  if (queue_.empty()) {
    return {};
  }
  auto work = std::move(queue_.front());
  queue_.pop_front();
  queued_.store(queue_.size(), std::memory_order_release);
  return work;
}

void RunLoopApplication::run() {
  while (!terminated_) {
    const auto deadline = fireDueTimers();
    if (terminated_) {
      break;
    }
    // Work queued before the wait woke it already, or was queued in an earlier round and is
    // still there: it is taken without waiting.
    auto work = takeWork();
    if (!work) {
      wait_.waitUntil(deadline);
      work = takeWork();
    }
    if (work) {
      work();
    }
  }
}

}  // namespace sf::platform
