#pragma once

#include <atomic>
#include <chrono>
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
// The deadline is a kernel timer that the watchdog's thread sleeps on: arming and disarming set
// and clear the timer without waking the thread, which runs only when a deadline passes. So a
// wait that ends in time costs the thread nothing, and a quiet desktop costs it nothing at all.
// The thread and its timer are made at the first arm().
class SocketWatchdog {
 public:
  explicit SocketWatchdog(int socket) : socket_(socket) {}
  ~SocketWatchdog();
  SocketWatchdog(const SocketWatchdog&) = delete;
  SocketWatchdog& operator=(const SocketWatchdog&) = delete;

  // False when the watchdog could not be set up (no timer, no thread): the wait must not start.
  [[nodiscard]] bool arm(std::chrono::steady_clock::time_point deadline);
  void disarm();

  // True once the deadline of an armed wait passed and the socket was shut down.
  bool fired() const;

 private:
  bool setUp();
  void setTimer(std::chrono::steady_clock::time_point deadline);
  void watch();

  const int socket_;
  int timer_ = -1;     // the deadline's timer
  int wakeRead_ = -1;  // written to at destruction, so the thread leaves
  int wakeWrite_ = -1;
  std::mutex mutex_;
  std::thread thread_;
  bool armed_ = false;
  std::atomic<bool> fired_{false};  // read without the lock: the connection asks often
  std::chrono::steady_clock::time_point deadline_;
};

}  // namespace sf::platform::x11
