#pragma once

// A child process for tests: started with pipes on its standard streams, read line by line
// with timeouts, waited for with a timeout, and killed and reaped when the test is done.

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sf::test {

struct ExitStatus {
  bool exited = false;  // ended by exit(); otherwise by the signal below
  int code = 0;
  int signal = 0;
  friend bool operator==(const ExitStatus&, const ExitStatus&) = default;
};

inline ExitStatus exitedWith(int code) {
  return {true, code, 0};
}

class ChildProcess {
 public:
  struct Options {
    std::vector<std::string> arguments = {};  // element 0 is the program (looked up on PATH)
    // Variables to set, or to remove when the value is nothing; the rest is inherited.
    std::vector<std::pair<std::string, std::optional<std::string>>> environment = {};
    // Standard input from this file instead of a pipe (for example "/dev/null").
    std::optional<std::string> inputFile = {};
    // Standard output and error to /dev/null instead of pipes.
    bool discardOutput = false;
    // Standard output a pipe that nobody reads: its reading end is closed before the child
    // starts, so that the child's first write to it fails.
    bool outputUnread = false;
    // The file to run when element 0 of the arguments is not it (looked up on PATH).
    std::optional<std::string> program = {};
  };

  explicit ChildProcess(Options options);
  ~ChildProcess();  // kills the process if it still runs, and reaps it
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }

  // Writes to the child's standard input. False when it no longer reads.
  bool write(std::string_view bytes);
  void closeInput();
  // Closes the reading end of the child's standard output.
  void closeOutput();

  // The next line of standard output without its line feed; nothing on timeout or at end.
  std::optional<std::string> readLine(std::chrono::milliseconds timeout = std::chrono::seconds{5});
  // Everything on standard output until it ends (or the timeout passes), line by line.
  std::vector<std::string> readLinesUntilEnd(
      std::chrono::milliseconds timeout = std::chrono::seconds{15});
  // Standard error as far as it has been written; call after the process ended.
  std::string standardError();

  // The status once the process ended; nothing when it still runs after the timeout.
  std::optional<ExitStatus> wait(std::chrono::milliseconds timeout = std::chrono::seconds{5});
  bool running();
  void signal(int number);
  // The resources the process and the children it waited for used; valid once it ended.
  const rusage& usage() const { return usage_; }

 private:
  bool fillOutput(std::chrono::steady_clock::time_point deadline);

  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  int error_ = -1;
  std::string outputBuffer_;
  bool outputEnded_ = false;
  std::optional<ExitStatus> status_;
  rusage usage_{};
};

// Polls `condition` until it holds or `timeout` passes; true when it held.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds{10});

// Reads lines until one equals `wanted`; every line read is appended to `lines`.
bool readUntil(ChildProcess& process, const std::string& wanted, std::vector<std::string>& lines,
               std::chrono::milliseconds timeout = std::chrono::seconds{5});

// The directory for this test's files, removed with everything in it at destruction.
class TemporaryDirectory {
 public:
  TemporaryDirectory();
  ~TemporaryDirectory();
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace sf::test
