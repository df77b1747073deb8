#include "platform/linux/epoll_loop_wait.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <thread>

namespace sf::platform::linux_os {

namespace {

using Clock = LoopWait::Clock;

Clock::duration timeLeft(Clock::time_point deadline) {
  return std::max(deadline - Clock::now(), Clock::duration::zero());
}

timespec asTimespec(Clock::duration span) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(span);
  timespec result{};
  result.tv_sec = static_cast<time_t>(seconds.count());
  result.tv_nsec = static_cast<long>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(span - seconds).count());
  return result;
}

// epoll_wait's timeout: whole milliseconds, rounded up so that the wait never ends early.
int asMilliseconds(Clock::duration span) {
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(span).count();
  return static_cast<int>(std::min<decltype(ms)>(ms, INT_MAX));
}

// Through syscall(): glibc declares pidfd_open only from 2.36, and without C linkage there.
int openPidfd(ProcessId pid) {
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0U));
}

}  // namespace

std::unique_ptr<EpollLoopWait> EpollLoopWait::make() {
  UniqueFd epoll(::epoll_create1(EPOLL_CLOEXEC));
  UniqueFd wakeEvent(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!epoll || !wakeEvent) {
    return nullptr;
  }
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.fd = wakeEvent.get();
  if (::epoll_ctl(epoll.get(), EPOLL_CTL_ADD, wakeEvent.get(), &event) != 0) {
    return nullptr;
  }
  return std::unique_ptr<EpollLoopWait>(new EpollLoopWait(std::move(epoll), std::move(wakeEvent)));
}

EpollLoopWait::EpollLoopWait(UniqueFd epoll, UniqueFd wakeEvent)
    : epoll_(std::move(epoll)), wakeEvent_(std::move(wakeEvent)) {}

void EpollLoopWait::waitUntil(std::optional<Clock::time_point> deadline) {
  std::array<epoll_event, maxWatches + 1> events{};
  const int capacity = static_cast<int>(events.size());
  int count = -1;
  for (;;) {
    if (nanosecondTimeouts_) {
      timespec timeout{};
      if (deadline) {
        timeout = asTimespec(timeLeft(*deadline));
      }
      count = ::epoll_pwait2(epoll_.get(), events.data(), capacity, deadline ? &timeout : nullptr,
                             nullptr);
      if (count < 0 && errno == ENOSYS) {
        nanosecondTimeouts_ = false;
        continue;
      }
    } else {
      count = ::epoll_wait(epoll_.get(), events.data(), capacity,
                           deadline ? asMilliseconds(timeLeft(*deadline)) : -1);
    }
    if (count >= 0 || errno != EINTR) {
      break;
    }
  }
  if (count < 0) {
    // Not seen with a valid epoll instance; a wait that fails must still not spin the loop.
    std::this_thread::sleep_until(deadline.value_or(Clock::now() + std::chrono::milliseconds(100)));
    count = 0;
  }
  lastWake_ = Clock::now();
  waitedOnce_ = true;
  takeEvents(events.data(), count);
}

void EpollLoopWait::takeEvents(const epoll_event* events, int count) {
  for (int i = 0; i < count; ++i) {
    const int fd = events[i].data.fd;
    if (fd == wakeEvent_.get()) {
      std::uint64_t wakes = 0;
      // Resets the count; EAGAIN (another wait took it) leaves nothing to do.
      (void)!::read(fd, &wakes, sizeof wakes);
      continue;
    }
    // A pidfd turns readable once, when its process ends; EPOLLONESHOT then leaves it out of
    // later waits.
    const auto watch = std::find_if(watches_.begin(), watches_.end(),
                                    [fd](const Watch& w) { return w.pidfd.get() == fd; });
    if (watch != watches_.end()) {
      watch->exited = true;
    }
  }
}

void EpollLoopWait::wake() {
  const std::uint64_t one = 1;
  // EAGAIN only when the count is at its maximum, which is a wake pending all the same.
  (void)!::write(wakeEvent_.get(), &one, sizeof one);
}

int EpollLoopWait::signalResult(ProcessId pid) {
  const auto watch = std::find_if(watches_.begin(), watches_.end(),
                                  [pid](const Watch& w) { return w.pid == pid; });
  if (watch != watches_.end() && !watch->exited && waitedOnce_ &&
      Clock::now() - lastWake_ <= freshFor) {
    return watch->resultWhileRunning;
  }
  // An ended process stays signalable until it is reaped: the kernel says when.
  const int result = directProcessCheck().signalResult(pid);
  if (watch == watches_.end() && (result == 0 || result == EPERM)) {
    this->watch(pid, result);
  }
  return result;
}

void EpollLoopWait::watch(ProcessId pid, int result) {
  if (pid <= 0 || watches_.size() >= maxWatches) {
    return;
  }
  // Fails on kernels before 5.3, for a process that has gone meanwhile, or out of descriptors:
  // the kernel is then asked each time.
  UniqueFd pidfd(openPidfd(pid));
  if (!pidfd) {
    return;
  }
  epoll_event event{};
  event.events = EPOLLIN | EPOLLONESHOT;
  event.data.fd = pidfd.get();
  if (::epoll_ctl(epoll_.get(), EPOLL_CTL_ADD, pidfd.get(), &event) != 0) {
    return;
  }
  watches_.push_back({pid, std::move(pidfd), result, false});
}

}  // namespace sf::platform::linux_os
