#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/posix/unique_fd.h"
#include "platform/posix/loop_wait.h"

struct epoll_event;

namespace sf::platform::linux_os {

// The main loop's wait on Linux: one epoll instance, woken by an eventfd, that also watches
// the processes asked about through their pidfds (a watched process that ends ends the wait
// too). A tick's process checks then cost no system call: a process that a wait since its
// watch was made saw running, a moment ago, is still running, and kill() would answer as it
// did when last asked, at most a few seconds ago. A process that ended, one that cannot be
// watched, and any check long after the last wait are asked of the kernel.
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
  // How long kill()'s answer for a running process is kept: whether it may be signalled can
  // change while it runs (an exec of a set-user-ID program), and no pidfd tells of that.
  static constexpr auto askAgainAfter = std::chrono::seconds(5);

 private:
  struct Watch {
    ProcessId pid = 0;
    UniqueFd pidfd;
    int result = 0;               // kill()'s last answer while it ran: 0 or EPERM
    Clock::time_point askedAt;    // when that was
    std::uint64_t madeAfterWait;  // the waits before the watch was made
    bool exited = false;
  };

  // How the loop sleeps: epoll with a timeout in nanoseconds (Linux 5.11), in milliseconds,
  // or, when epoll itself fails, poll() on the wake event alone.
  enum class Sleep { epollNanoseconds, epollMilliseconds, pollWakeEvent };

  EpollLoopWait(UniqueFd epoll, UniqueFd wakeEvent);
  int sleep(std::optional<Clock::time_point> deadline, ::epoll_event* events, int capacity);
  void takeEvents(const ::epoll_event* events, int count);
  // kill()'s answer, with a watch made for a process that exists when there is room.
  int askAndWatch(ProcessId pid);

  UniqueFd epoll_;
  UniqueFd wakeEvent_;
  std::vector<Watch> watches_;
  Sleep sleep_ = Sleep::epollNanoseconds;
  bool pidfdsWork_ = true;        // false once the kernel refused pidfd_open for good
  std::uint64_t waits_ = 0;       // waits that looked at the watched processes
  bool lastWaitWatched_ = false;  // whether the last wait did
  Clock::time_point lastWake_;    // when the last of them returned
};

}  // namespace sf::platform::linux_os
