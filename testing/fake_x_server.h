#pragma once

// A display that accepts X connections and then misbehaves in the connection set-up, the way a
// hung, hostile or overloaded server can: it never answers, answers a byte at a time, announces
// more set-up data than it sends, or refuses the client with a reason.
//
// It listens on the abstract socket name of a display number no server uses, where X clients
// on Linux look first: nothing is made in the file system, and the name is gone with the
// listening socket. A thread of the test process serves it until the object is destroyed.

#include <atomic>
#include <string>
#include <thread>

namespace sf::test {

class FakeXServer {
 public:
  enum class Behaviour {
    silent,        // reads the client's set-up request and never answers
    drip,          // starts a successful set-up reply, then sends one byte of it every 100 ms
    hugeSetUp,     // announces a successful set-up of the largest length, then sends nothing
    refuse,        // refuses the connection with a reason ("Failed")
    authenticate,  // asks for further authentication with a reason ("Authenticate")
  };

  // The reason the refusing behaviours give.
  static constexpr const char* reason = "fake server says no";

  explicit FakeXServer(Behaviour behaviour);  // throws std::runtime_error when it cannot listen
  ~FakeXServer();                             // stops serving and closes every connection
  FakeXServer(const FakeXServer&) = delete;
  FakeXServer& operator=(const FakeXServer&) = delete;

  // ":N", for DISPLAY.
  const std::string& display() const { return display_; }
  // How many connections it has accepted so far.
  int accepted() const { return accepted_.load(); }

 private:
  void serve();

  Behaviour behaviour_;
  std::string display_;
  int listener_ = -1;
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
  std::atomic<int> accepted_{0};
  std::thread thread_;
};

}  // namespace sf::test
