// round-trip-floor: the least a tick that asks the X server anything costs, for the
// benchmark's floor R (round_trip_floor_process.h). On the display named by DISPLAY, it wakes
// on a 0.3 s grid, as the floor F does, and at each firing makes one round trip (GetInputFocus,
// the smallest request with a reply) before sleeping again. Prints "ready" once connected;
// exits with 1 when the connection fails or a round trip goes unanswered for 250 ms.

#include <poll.h>
#include <time.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constexpr long nanosecondsPerSecond = 1'000'000'000;

struct Disconnect {
  void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};

timespec after(timespec t, long nanoseconds) {
  t.tv_nsec += nanoseconds;
  t.tv_sec += t.tv_nsec / nanosecondsPerSecond;
  t.tv_nsec %= nanosecondsPerSecond;
  return t;
}

long millisecondsUntil(const timespec& t) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (t.tv_sec - now.tv_sec) * 1000 + (t.tv_nsec - now.tv_nsec) / 1'000'000;
}

// One GetInputFocus, answered within 250 ms; read without blocking inside libxcb.
bool roundTrip(xcb_connection_t* c) {
  const unsigned sequence = xcb_get_input_focus(c).sequence;
  if (xcb_flush(c) <= 0) {
    return false;
  }
  timespec deadline{};
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline = after(deadline, 250'000'000);
  pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
  for (;;) {
    void* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    if (xcb_poll_for_reply(c, sequence, &reply, &error) != 0) {
      std::free(reply);
      std::free(error);
      return xcb_connection_has_error(c) == 0;
    }
    const long left = millisecondsUntil(deadline);
    if (left <= 0 || (::poll(&fd, 1, static_cast<int>(left)) < 0 && errno != EINTR)) {
      return false;
    }
  }
}

}  // namespace

int main() {
  const std::unique_ptr<xcb_connection_t, Disconnect> c(xcb_connect(nullptr, nullptr));
  if (xcb_connection_has_error(c.get()) != 0 || !roundTrip(c.get())) {
    return 1;
  }
  std::puts("ready");
  std::fflush(stdout);
  timespec next{};
  clock_gettime(CLOCK_MONOTONIC, &next);
  for (;;) {
    next = after(next, 300'000'000);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) == EINTR) {
    }
    if (!roundTrip(c.get())) {
      return 1;
    }
  }
}
