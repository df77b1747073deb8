#include "platform/x11/socket_watchdog.h"

#include <sys/socket.h>

namespace sf::platform::x11 {

SocketWatchdog::~SocketWatchdog() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_one();
  if (thread_.joinable()) {
    thread_.join();
  }
}

void SocketWatchdog::arm(std::chrono::steady_clock::time_point deadline) {
  {
    const std::lock_guard lock(mutex_);
    armed_ = true;
    deadline_ = deadline;
    ++generation_;
    if (!thread_.joinable()) {
      thread_ = std::thread([this] { watch(); });
    }
  }
  changed_.notify_one();
}

void SocketWatchdog::disarm() {
  // No notification: the thread finds the wait over when it wakes at the deadline.
  const std::lock_guard lock(mutex_);
  armed_ = false;
}

bool SocketWatchdog::fired() const {
  return fired_.load();
}

void SocketWatchdog::watch() {
  std::unique_lock lock(mutex_);
  while (!stopping_ && !fired_) {
    if (!armed_) {
      changed_.wait(lock);
      continue;
    }
    const std::uint64_t watched = generation_;
    const auto deadline = deadline_;
    if (changed_.wait_until(lock, deadline) == std::cv_status::timeout && armed_ &&
        generation_ == watched) {
      // The caller is still inside the wait it armed the watchdog for. The descriptor stays
      // open (libxcb closes it at disconnect); only its traffic ends.
      ::shutdown(socket_, SHUT_RDWR);
      fired_ = true;
    }
  }
}

}  // namespace sf::platform::x11
