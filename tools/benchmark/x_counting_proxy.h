#pragma once

// A display of the benchmark's own in front of an X server: it listens on a free display's
// socket, forwards every connection to the server's socket and back unchanged, and counts on
// the way the requests and round trips of its clients (x_request_stream.h). A follower started
// on its display is measured from outside, whatever it is built from.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/posix/unique_fd.h"

namespace sf::benchmark {

class XCountingProxy {
 public:
  using Clock = std::chrono::steady_clock;

  // What the clients sent so far, over all their connections.
  struct Counts {
    std::uint64_t requests = 0;
    std::uint64_t roundTrips = 0;
    std::uint64_t connections = 0;
    std::uint64_t unreadable = 0;  // connections whose stream could not be read
  };

  // `serverDisplay` is ":N" of a server on this machine. Throws std::runtime_error when no
  // display can be listened on.
  explicit XCountingProxy(const std::string& serverDisplay);
  ~XCountingProxy();  // closes every connection and the display
  XCountingProxy(const XCountingProxy&) = delete;
  XCountingProxy& operator=(const XCountingProxy&) = delete;

  // ":M", for a client's DISPLAY.
  const std::string& display() const { return display_; }

  Counts counts() const;
  // When each round trip so far began (the arrival of its first request), in order.
  std::vector<Clock::time_point> roundTripTimes() const;

 private:
  void serve();

  std::string serverPath_;
  std::string display_;
  std::string socketPath_;
  std::string lockPath_;
  platform::UniqueFd listening_;
  platform::UniqueFd wake_;  // an eventfd that ends serve()
  std::atomic<bool> stopping_ = false;
  mutable std::mutex mutex_;
  Counts counts_;
  std::vector<Clock::time_point> roundTripTimes_;
  std::thread thread_;
};

}  // namespace sf::benchmark
