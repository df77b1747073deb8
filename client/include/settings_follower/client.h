#pragma once

// A parent's side of settings-follower: start the helper, get its events, close it.
//
//   auto helper = settings_follower::start({.appBundle = "/Applications/Parent.app"});
//   while (auto event = helper.next(std::chrono::seconds(1))) { ... }
//
// Plain POSIX (macOS and Linux), no signal handler installed and no signal disposition changed.
// A session may be used from any thread, by one thread at a time.

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "settings_follower/events.h"

namespace settings_follower {

// The helper the CMake package installed with this library (<prefix>/libexec/
// settings-follower), when the consumer's build was given its path; empty otherwise.
inline std::string installedHelper() {
#ifdef SETTINGS_FOLLOWER_INSTALLED_HELPER
  return SETTINGS_FOLLOWER_INSTALLED_HELPER;
#else
  return {};
#endif
}

enum class Permission { screen, accessibility };

struct Options {
  // The helper's executable; by default the installed one. An application that ships the
  // helper passes where it put it (on macOS, inside its bundle: Contents/Helpers/).
  std::string helperPath = installedHelper();
  // The parent's application bundle: on macOS its .app; on Linux any existing path ending in
  // ".app", which nothing reads.
  std::string appBundle = {};
  Permission permission = Permission::screen;
  // The process whose windows count as the parent's; by default this process.
  std::optional<pid_t> parentPid = {};
  // The descriptor the helper's standard error goes to (it only ever carries the usage message
  // of a rejected command line): this process's own by default, /dev/null when negative.
  int standardError = 2;
  // How long the helper may take to exit once its output has ended before it is killed. It
  // exits as its output ends; this is a safety net.
  std::chrono::milliseconds exitDeadline = std::chrono::seconds(2);
};

class Session {
 public:
  // The helper ends by itself this long after its start.
  static constexpr std::chrono::seconds lifetime{300};
  // The deadline of close() and of the destructor.
  static constexpr std::chrono::milliseconds closeDeadline{2000};

  // A session moved from may only be destroyed or assigned to; assigning closes the session
  // assigned over.
  Session(Session&&) noexcept;
  Session& operator=(Session&&) noexcept;
  // Closes it as close() does, when it has not ended yet.
  ~Session();

  // The descriptor to poll for reading: readable when read() may have something. It stays
  // readable once the helper's output has ended, until read() gave Ended; -1 after that.
  int fd() const;
  // The next event, without blocking; nothing when there is none for now or the session has
  // ended. Call it until it gives nothing each time fd() is readable. Ended comes once, last.
  std::optional<Event> read();
  // The next event, waiting for it at most `timeout`; nothing when none came in that time or
  // the session has ended.
  std::optional<Event> next(std::chrono::milliseconds timeout);

  // Asks the helper to end (writes "close" and closes its input, without SIGPIPE), waits for
  // its exit at most `deadline`, kills it with SIGKILL when it passes, and reaps it. Events
  // not read yet are dropped. Gives the end; after a session ended, gives that end again.
  Ended close(std::chrono::milliseconds deadline = closeDeadline);

  // The end, once the session has ended.
  const std::optional<Ended>& ended() const;
  // The helper's process id.
  pid_t pid() const;
  // Time since the start; the helper ends by itself when it reaches `lifetime`.
  std::chrono::steady_clock::duration elapsed() const;

 private:
  friend Session start(const Options& options);
  struct State;
  explicit Session(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// Starts the helper with its standard input and output pipes to this session, --parent-pid
// this process (or options.parentPid), and no other descriptor of this process. Throws
// std::system_error when it cannot be started (no helper at that path, not executable, no
// pipes or processes left); a helper that starts and rejects its command line ends with
// EndReason::rejected instead.
Session start(const Options& options);

}  // namespace settings_follower
