#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace sf::platform::x11 {

// Ends a wait on the X server that outlives its deadline, wherever it happens. libxcb waits
// without a deadline in places a caller cannot avoid: a reply whose header has arrived but
// whose body has not is read to its end with a blocking read, and a flush into a full socket
// waits until the server reads. Around such calls the caller arms the watchdog; if the call is
// still running when the deadline passes, the watchdog shuts the socket down, which ends the
// wait in libxcb with an error and leaves the connection broken.
//
// The thread is started at the first arm() and sleeps while the watchdog is not armed, so a
// caller that arms it only around requests costs nothing while the desktop is quiet.
class SocketWatchdog {
 public:
  explicit SocketWatchdog(int socket) : socket_(socket) {}
  ~SocketWatchdog();
  SocketWatchdog(const SocketWatchdog&) = delete;
  SocketWatchdog& operator=(const SocketWatchdog&) = delete;

  void arm(std::chrono::steady_clock::time_point deadline);
  void disarm();

  // True once the deadline of an armed wait passed and the socket was shut down.
  bool fired() const;

 private:
  void watch();

  const int socket_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::thread thread_;
  bool armed_ = false;
  std::atomic<bool> fired_{false};  // read without the lock: the connection asks often
  bool stopping_ = false;
  std::uint64_t generation_ = 0;  // one per arm(): a late wake-up never fires a newer wait
  std::chrono::steady_clock::time_point deadline_;
};

}  // namespace sf::platform::x11
