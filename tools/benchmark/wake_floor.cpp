#include "wake_floor.h"

#include <pthread.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <future>

namespace sf::benchmark {

WakeFloor::WakeFloor(std::optional<int> cpu) {
  std::promise<pid_t> started;
  auto tid = started.get_future();
  thread_ = std::thread([this, cpu, &started] {
    if (cpu) {
      cpu_set_t set;
      CPU_ZERO(&set);
      CPU_SET(*cpu, &set);
      pthread_setaffinity_np(pthread_self(), sizeof set, &set);
    }
    started.set_value(gettid());
    sleepOnGrid();
  });
  // Blocks until the thread publishes its id, which spent() needs.
  tid_ = tid.get();
}

WakeFloor::~WakeFloor() {
  stopping_ = true;
  thread_.join();
}

ThreadTime WakeFloor::spent() const {
  return threadTime(getpid(), tid_).value_or(ThreadTime{});
}

void WakeFloor::sleepOnGrid() {
  constexpr long nanosecondsPerSecond = 1'000'000'000;
  constexpr auto interval = static_cast<long>(intervalSeconds * nanosecondsPerSecond);
  timespec next{};
  clock_gettime(CLOCK_MONOTONIC, &next);
  while (!stopping_) {
    next.tv_nsec += interval;
    if (next.tv_nsec >= nanosecondsPerSecond) {
      next.tv_nsec -= nanosecondsPerSecond;
      ++next.tv_sec;
    }
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) == EINTR) {
    }
  }
}

}  // namespace sf::benchmark
