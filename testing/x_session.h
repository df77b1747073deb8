#pragma once

// A private X session for tests: an Xvfb server on a display number it picks itself, and
// optionally openbox with a configuration of the test's own, both ended when the session is.

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "testing/child_process.h"

namespace sf::test {

// A display number that no server uses and none is likely to take while a test runs.
std::string unusedDisplay();

class XSession {
 public:
  struct Options {
    int width = 960;
    int height = 600;
    bool randr = true;          // false starts the server without the RandR extension
    bool windowManager = true;  // false leaves the session without openbox
    std::vector<std::string> serverArguments = {};  // further Xvfb options
  };

  // Throws std::runtime_error, with the servers' logs, when the session does not come up.
  explicit XSession(Options options);
  XSession() : XSession(Options{}) {}
  ~XSession();  // ends openbox and the server, and removes the session's files
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  // ":N", for DISPLAY.
  const std::string& display() const { return display_; }

  // Options for a child process on this display.
  ChildProcess::Options onDisplay(std::vector<std::string> arguments) const;
  // Runs a program on this display to its end and gives its standard output. Throws when it
  // does not end within the timeout or ends with a status other than 0.
  std::string run(std::vector<std::string> arguments,
                  std::chrono::milliseconds timeout = std::chrono::seconds{10});

  // The X server, for tests that kill or stop it.
  ChildProcess& server() { return *server_; }
  // Kills the server and waits until it is gone.
  void killServer();

  // The servers' messages so far, for failure reports.
  std::string logs() const;

 private:
  void startWindowManager();

  TemporaryDirectory directory_;
  std::unique_ptr<ChildProcess> server_;
  std::unique_ptr<ChildProcess> windowManager_;
  std::string display_;
  // Held for a killed server's display number, so that no other server takes it.
  std::vector<int> heldSockets_;
  std::string heldPath_;
};

}  // namespace sf::test
