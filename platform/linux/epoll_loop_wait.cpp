#include "platform/linux/epoll_loop_wait.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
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

// A timeout in whole milliseconds, rounded up so that the wait never ends early; -1 for none.
int asMilliseconds(std::optional<Clock::time_point> deadline) {
  if (!deadline) {
    return -1;
  }
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(timeLeft(*deadline)).count();
  return static_cast<int>(std::min<decltype(ms)>(ms, INT_MAX));
}

// Both through syscall(): glibc has wrappers only from 2.35 (epoll_pwait2) and 2.36
// (pidfd_open), and the helper must run with older ones.
int epollPwait2(int epoll, epoll_event* events, int capacity, const timespec* timeout) {
  return static_cast<int>(
      ::syscall(SYS_epoll_pwait2, epoll, events, capacity, timeout, nullptr, _NSIG / 8));
}

int openPidfd(ProcessId pid) {
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0U));
}

// Descriptors 0 to 2 are the standard streams. One made while a stream was closed would be
// taken over when the stream is pointed elsewhere (standard error is, at start-up), so it is
// moved above them.
UniqueFd aboveStandardStreams(int fd) {
  if (fd < 0 || fd > STDERR_FILENO) {
    return UniqueFd(fd);
  }
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  ::close(fd);
  return UniqueFd(moved);
}

int askKernel(ProcessId pid) {
  return directProcessCheck().signalResult(pid);
}

}  // namespace

std::unique_ptr<EpollLoopWait> EpollLoopWait::make() {
  UniqueFd epoll = aboveStandardStreams(::epoll_create1(EPOLL_CLOEXEC));
  UniqueFd wakeEvent = aboveStandardStreams(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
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

int EpollLoopWait::sleep(std::optional<Clock::time_point> deadline, epoll_event* events,
                         int capacity) {
  for (;;) {
    int count = -1;
    switch (sleep_) {
      case Sleep::epollNanoseconds: {
        timespec timeout{};
        if (deadline) {
          timeout = asTimespec(timeLeft(*deadline));
        }
        count = epollPwait2(epoll_.get(), events, capacity, deadline ? &timeout : nullptr);
        break;
      }
      case Sleep::epollMilliseconds:
        count = ::epoll_wait(epoll_.get(), events, capacity, asMilliseconds(deadline));
        break;
      case Sleep::pollWakeEvent: {
        pollfd wakeEvent{wakeEvent_.get(), POLLIN, 0};
        count = ::poll(&wakeEvent, 1, asMilliseconds(deadline));
        if (count > 0) {
          events[0] = {};
          events[0].events = EPOLLIN;
          events[0].data.fd = wakeEvent_.get();
        }
        break;
      }
    }
    if (count >= 0) {
      return count;
    }
    if (errno == EINTR) {
      continue;
    }
    // A call the kernel refuses (too old, or filtered out by a sandbox): the next one down.
    if (sleep_ == Sleep::epollNanoseconds) {
      sleep_ = Sleep::epollMilliseconds;
    } else if (sleep_ == Sleep::epollMilliseconds) {
      sleep_ = Sleep::pollWakeEvent;
    } else {
      // Not even poll(): the loop must still not spin.
      std::this_thread::sleep_until(
          deadline.value_or(Clock::now() + std::chrono::milliseconds(100)));
      return -1;
    }
  }
}

void EpollLoopWait::waitUntil(std::optional<Clock::time_point> deadline) {
  std::array<epoll_event, maxWatches + 1> events{};
  const int count = sleep(deadline, events.data(), static_cast<int>(events.size()));
  // A wait that did not look at the watched processes saw nothing of them: until one does,
  // every check asks the kernel.
  lastWaitWatched_ = count >= 0 && sleep_ != Sleep::pollWakeEvent;
  if (count > 0) {
    takeEvents(events.data(), count);
  }
  if (lastWaitWatched_) {
    ++waits_;
    lastWake_ = Clock::now();
  }
}

void EpollLoopWait::takeEvents(const epoll_event* events, int count) {
  for (int i = 0; i < count; ++i) {
    const int fd = events[i].data.fd;
    if (fd == wakeEvent_.get()) {
      std::uint64_t wakes = 0;
      // Resets the count; EAGAIN (nothing to reset) leaves nothing to do.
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
  if (watch == watches_.end()) {
    return askAndWatch(pid);
  }
  const auto now = Clock::now();
  if (!watch->exited && lastWaitWatched_ && watch->madeAfterWait < waits_ &&
      now - lastWake_ <= freshFor && now - watch->askedAt <= askAgainAfter) {
    return watch->result;
  }
  // An ended process stays signalable until it is reaped: the kernel says when.
  const int result = askKernel(pid);
  if (result == ESRCH) {
    // Gone for good; closing the pidfd takes it out of the epoll set.
    watches_.erase(watch);
  } else if (!watch->exited) {
    watch->result = result;
    watch->askedAt = now;
  }
  return result;
}

int EpollLoopWait::askAndWatch(ProcessId pid) {
  if (pid <= 0 || !pidfdsWork_ || watches_.size() >= maxWatches) {
    return askKernel(pid);
  }
  // The pidfd first: kill() after it then speaks of the process the pidfd names, even if the
  // pid is freed and taken again in between (it is then seen ended at the next wait).
  const int opened = openPidfd(pid);
  const int openError = opened < 0 ? errno : 0;
  UniqueFd pidfd = aboveStandardStreams(opened);
  if (openError == ENOSYS || openError == EPERM) {
    // A kernel before 5.3, or a sandbox that refuses the call: never asked again.
    pidfdsWork_ = false;
  }
  const int result = askKernel(pid);
  if (pidfd && (result == 0 || result == EPERM)) {
    epoll_event event{};
    event.events = EPOLLIN | EPOLLONESHOT;
    event.data.fd = pidfd.get();
    if (::epoll_ctl(epoll_.get(), EPOLL_CTL_ADD, pidfd.get(), &event) == 0) {
      watches_.push_back({pid, std::move(pidfd), result, Clock::now(), waits_, false});
    }
  }
  return result;
}

}  // namespace sf::platform::linux_os
