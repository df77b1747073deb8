#pragma once

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/posix/loop_wait.h"
#include "platform/posix/posix_system.h"
#include "platform/posix/process_check.h"
#include "platform/services.h"

namespace sf::platform {

// The application object on a POSIX system: a main loop of timers and a queue of work that
// any thread may add to, threads for background work, and termination by leaving the loop.
// The desktop checks processes with kill(pid, 0), as the system does.
class RunLoopApplication final : public Application {
 public:
  using DesktopMaker = std::function<std::unique_ptr<Desktop>(ProcessCheck& processes)>;
  explicit RunLoopApplication(const DesktopMaker& makeDesktop);
  explicit RunLoopApplication(std::unique_ptr<Desktop> desktop);
  ~RunLoopApplication() override;
  RunLoopApplication(const RunLoopApplication&) = delete;
  RunLoopApplication& operator=(const RunLoopApplication&) = delete;

  void setActivationPolicyAccessory() override {}  // there is no dock to stay out of
  void run() override;
  void terminate() override;
  void scheduleRepeatingTimer(double intervalSeconds, std::function<void()> callback) override;
  void dispatchToMain(std::function<void()> work) override;
  void dispatchToBackground(std::function<void()> work) override;
  Desktop& desktop() override { return *desktop_; }
  System& system() override { return system_; }

 private:
  using Clock = std::chrono::steady_clock;

  class RepeatingTimer {
   public:
    RepeatingTimer(Clock::duration interval, std::function<void()> callback);

    Clock::time_point nextFire() const { return nextFire_; }

    // Fires once and schedules the next firing on the timer's own grid; firings missed
    // while the loop was busy are dropped rather than run in a burst.
    void fire(Clock::time_point now);

   private:
    Clock::duration interval_;
    Clock::time_point nextFire_;
    std::function<void()> callback_;
  };

  // Runs every timer that is due, each at most once, and returns the next deadline.
  std::optional<Clock::time_point> fireDueTimers();

  // Takes the first queued work, if any.
  std::function<void()> takeWork();

  LoopWait wait_;
  PosixSystem system_;
  std::unique_ptr<Desktop> desktop_;

  // Main thread only.
  std::deque<RepeatingTimer> timers_;
  bool terminated_ = false;

  // Shared with the threads that dispatch to the main queue.
  std::mutex queueMutex_;
  std::deque<std::function<void()>> queue_;
  std::atomic<std::size_t> queued_ = 0;  // queue_.size(), read without the lock
};

}  // namespace sf::platform
