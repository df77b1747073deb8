#include "platform/x11/socket_watchdog.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cstdint>
#include <system_error>

namespace sf::platform::x11 {

namespace {

void closeIfOpen(int& fd) {
  if (fd >= 0) {
    ::close(fd);
    fd = -1;
  }
}

}  // namespace

SocketWatchdog::~SocketWatchdog() {
  if (thread_.joinable()) {
    const char stop = 0;
    // A pipe that cannot take one byte is full, and then the thread is awake already.
    [[maybe_unused]] const auto written = ::write(wakeWrite_, &stop, 1);
    thread_.join();
  }
  closeIfOpen(timer_);
  closeIfOpen(wakeRead_);
  closeIfOpen(wakeWrite_);
}

bool SocketWatchdog::arm(std::chrono::steady_clock::time_point deadline) {
  const std::lock_guard lock(mutex_);
  if (!thread_.joinable() && !setUp()) {
    return false;
  }
  armed_ = true;
  deadline_ = deadline;
  setTimer(deadline);
  return true;
}

void SocketWatchdog::disarm() {
  const std::lock_guard lock(mutex_);
  if (armed_) {
    armed_ = false;
    setTimer({});
  }
}

bool SocketWatchdog::fired() const {
  return fired_.load();
}

bool SocketWatchdog::setUp() {
  // steady_clock is CLOCK_MONOTONIC here, so its time points set the timer as they are.
  timer_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
  int wake[2] = {-1, -1};
  if (timer_ < 0 || ::pipe2(wake, O_CLOEXEC) != 0) {
    closeIfOpen(timer_);
    return false;
  }
  wakeRead_ = wake[0];
  wakeWrite_ = wake[1];
  try {
    thread_ = std::thread([this] { watch(); });
  } catch (const std::system_error&) {
    closeIfOpen(timer_);
    closeIfOpen(wakeRead_);
    closeIfOpen(wakeWrite_);
    return false;
  }
  return true;
}

void SocketWatchdog::setTimer(std::chrono::steady_clock::time_point deadline) {
  itimerspec when{};  // all zero: the timer stopped
  if (deadline != std::chrono::steady_clock::time_point{}) {
    const auto since = deadline.time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
    when.it_value.tv_sec = static_cast<time_t>(seconds.count());
    when.it_value.tv_nsec = static_cast<long>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds).count());
    // A zero time would stop the timer instead of firing it at once.
    if (when.it_value.tv_sec <= 0 && when.it_value.tv_nsec == 0) {
      when.it_value.tv_nsec = 1;
    }
  }
  ::timerfd_settime(timer_, TFD_TIMER_ABSTIME, &when, nullptr);
}

void SocketWatchdog::watch() {
  for (;;) {
    pollfd fds[2] = {{timer_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
    // Waits on the process's own timer and pipe, nothing outside it.
    if (::poll(fds, 2, -1) < 0) {
      continue;  // interrupted
    }
    if (fds[1].revents != 0) {
      return;
    }
    if ((fds[0].revents & POLLIN) == 0) {
      continue;
    }
    std::uint64_t expirations = 0;
    [[maybe_unused]] const auto read = ::read(timer_, &expirations, sizeof expirations);
    const std::lock_guard lock(mutex_);
    // The timer may have passed just before a disarm or a later arm: only the deadline that
    // stands counts.
    if (armed_ && std::chrono::steady_clock::now() >= deadline_) {
      // The caller is still inside the wait it armed the watchdog for. The descriptor stays
      // open (libxcb closes it at disconnect); only its traffic ends. Marked first: whoever
      // sees the socket end must find it marked, or a late server would pass for a gone one.
      fired_ = true;
      ::shutdown(socket_, SHUT_RDWR);
      return;
    }
  }
}

}  // namespace sf::platform::x11
