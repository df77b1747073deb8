#pragma once

#include <signal.h>

#include "testing/child_process.h"

namespace sf::test {

// Stops a server (SIGSTOP) for the guard's life and lets it go on at the end, whatever the test
// did, so that the session's teardown finds it running. A server killed meanwhile is left
// alone.
class StoppedServer {
 public:
  explicit StoppedServer(ChildProcess& server) : server_(server) { server_.signal(SIGSTOP); }
  ~StoppedServer() { server_.signal(SIGCONT); }
  StoppedServer(const StoppedServer&) = delete;
  StoppedServer& operator=(const StoppedServer&) = delete;

 private:
  ChildProcess& server_;
};

}  // namespace sf::test
