/*
 * One thread sleeps from deadline to deadline until the destructor stops it, while spent() reads
 * its CPU time by thread id.
 */
#include "wake_floor.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <chrono>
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
  wait_->wake();
  thread_.join();
}

ThreadTime WakeFloor::spent() const {
  return threadTime(getpid(), tid_).value_or(ThreadTime{});
}

void WakeFloor::sleepOnGrid() {
  using Clock = std::chrono::steady_clock;
  const auto interval =
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(intervalSeconds));
  auto next = Clock::now() + interval;
  while (!stopping_) {
    wait_->waitUntil(next);
    // Steps from the old deadline, not from now, so lateness does not add up: 0.3 reached at 0.31
    // still gives 0.6.
    if (Clock::now() >= next) {
      next += interval;
    }
  }
}

}  // namespace sf::benchmark
