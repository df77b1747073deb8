#include "property_flood.h"

#include <chrono>

#include "testing/x_client.h"

namespace sf::benchmark {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The changes go out in small steps, each flushed: the server takes them as they come, as it
// takes a busy client's, not in rare large bursts.
constexpr auto step = 1ms;

}  // namespace

PropertyFlood::PropertyFlood(const std::string& display, std::vector<xcb_window_t> windows,
                             int perSecond)
    : windows_(std::move(windows)), perSecond_(perSecond) {
  if (perSecond_ > 0 && !windows_.empty()) {
    thread_ = std::thread([this, display] { run(display); });
  }
}

PropertyFlood::~PropertyFlood() {
  stop_ = true;
  if (thread_.joinable()) {
    thread_.join();
  }
}

double PropertyFlood::achievedPerSecond() const {
  return achieved_;
}

void PropertyFlood::run(const std::string& display) {
  test::XClient x(display);
  const xcb_atom_t noise = x.atom("_BENCHMARK_NOISE");
  const auto started = Clock::now();
  auto next = started;
  std::size_t made = 0;
  std::size_t window = 0;
  for (std::size_t steps = 1; !stop_; ++steps) {
    next += step;
    // The changes due by the end of this step, so that the rate holds whatever a sleep took.
    const auto due = static_cast<std::size_t>(
        std::chrono::duration<double>(next - started).count() * perSecond_);
    for (; made < due; ++made) {
      const std::uint32_t value = static_cast<std::uint32_t>(made);
      xcb_change_property(x.get(), XCB_PROP_MODE_REPLACE, windows_[window], noise,
                          XCB_ATOM_CARDINAL, 32, 1, &value);
      window = (window + 1) % windows_.size();
    }
    // Waits for the server now and then, so that a server slower than the rate is not buried
    // under requests: the rate achieved is then what it took.
    if (steps % 8 == 0) {
      x.sync();
    } else {
      xcb_flush(x.get());
    }
    achieved_ =
        static_cast<double>(made) / std::chrono::duration<double>(Clock::now() - started).count();
    std::this_thread::sleep_until(next);
  }
  x.sync();
}

}  // namespace sf::benchmark
