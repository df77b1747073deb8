#pragma once

#include <memory>
#include <vector>

#include "platform/linux/unique_fd.h"
#include "platform/posix/loop_wait.h"

struct epoll_event;

namespace sf::platform::linux_os {

// The main loop's wait on Linux: one epoll instance, woken by an eventfd, that also watches
// the processes asked about through their pidfds. A tick's process checks then cost no system
// call: a process the last wait saw still running, a moment ago, is still running, as kill()
// would say. Only a process that ended, or one that cannot be watched, is asked of the kernel.
class EpollLoopWait final : public LoopWait {
 public:
  // Nothing when the kernel gives no epoll instance or no eventfd.
  static std::unique_ptr<EpollLoopWait> make();

  void waitUntil(std::optional<Clock::time_point> deadline) override;
  void wake() override;
  int signalResult(ProcessId pid) override;

  // At most this many processes are watched; others are asked of the kernel each time.
  static constexpr std::size_t maxWatches = 16;
  // How long after a wait what it saw still stands: past it (a long piece of work on the main
  // loop), the kernel is asked instead.
  static constexpr auto freshFor = std::chrono::milliseconds(10);

 private:
  struct Watch {
    ProcessId pid = 0;
    UniqueFd pidfd;
    int resultWhileRunning = 0;  // kill()'s answer when the watch was made: 0 or EPERM
    bool exited = false;
  };

  EpollLoopWait(UniqueFd epoll, UniqueFd wakeEvent);
  void watch(ProcessId pid, int result);
  void takeEvents(const ::epoll_event* events, int count);

  UniqueFd epoll_;
  UniqueFd wakeEvent_;
  std::vector<Watch> watches_;
  Clock::time_point lastWake_;
  bool waitedOnce_ = false;
  bool nanosecondTimeouts_ = true;  // epoll_pwait2, or epoll_wait's milliseconds before 5.11
};

}  // namespace sf::platform::linux_os
