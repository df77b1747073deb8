#pragma once

// The services the follower and the shell take from the operating system. The logic is
// written against these classes only; each backend under platform/ implements them for
// one system, and the build links exactly one.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rect.h"
#include "platform/value.h"

namespace sf::platform {

using ProcessId = std::int32_t;

// An application as the desktop lists it.
struct RunningApplication {
  ProcessId processIdentifier = 0;
  bool isTerminated = false;
};

// A display. Both rectangles are in bottom-left space: origin at the bottom-left corner of
// the primary screen, y growing upwards. visibleFrame is the frame less what the system
// reserves (menu bar, dock, panels).
struct Screen {
  Rect frame;
  Rect visibleFrame;
};

// The members of a window-list entry, under names of the logic's own: each backend reads
// its window server's members and files them under these keys.
inline constexpr std::string_view windowOwnerPidKey = "ownerPID";  // process id of the owner
inline constexpr std::string_view windowLayerKey = "layer";        // 0 for ordinary windows
inline constexpr std::string_view windowBoundsKey = "bounds";      // top-left space
// What the window server calls the window's application, where it names one (X11: WM_CLASS's
// class, or nothing when the window has none). Only in the list given to a person.
inline constexpr std::string_view windowClassKey = "class";

// The display server as a desktop reaches it, for a person asking why nothing is seen.
struct DisplayStatus {
  std::optional<std::string> name;         // as the system names it; nothing when unset
  std::optional<std::string> unreachable;  // why it could not be reached; nothing when it was
};

// What the window server reports. Every query may answer nothing; none may block for long.
class Desktop {
 public:
  virtual ~Desktop() = default;

  // The running applications with this bundle identifier, in the system's order.
  virtual std::vector<RunningApplication> runningApplications(
      std::string_view bundleIdentifier) = 0;

  // The process id of the application that receives key events, if any.
  virtual std::optional<ProcessId> frontmostApplication() = 0;

  // The on-screen windows, front to back, desktop elements left out: a list of
  // dictionaries keyed by windowOwnerPidKey, windowLayerKey and windowBoundsKey (the
  // bounds in top-left space, in the dictionary form that rectFromDictionary reads).
  // Nothing when the list cannot be had. The values are passed on as the system gives
  // them; checking them is the reader's job.
  virtual Value windowList() = 0;

  // The screens, the primary one first; empty when none can be had.
  virtual std::vector<Screen> screens() = 0;

  // For a person reading what the desktop sees: windowList() with what else the window
  // server tells of each window (windowClassKey, where it names one). Costs what a full
  // window list costs; the follower never asks for it.
  virtual Value describedWindowList() { return windowList(); }

  // The display server reached by the last query, or why it was not; nothing on a system
  // whose window server is always there.
  virtual std::optional<DisplayStatus> displayStatus() { return std::nullopt; }
};

// Files, standard streams, processes and time.
class System {
 public:
  virtual ~System() = default;

  // True when any file-system entry (file, directory, ...) exists at the path.
  virtual bool fileExists(const std::string& path) = 0;

  // Writes the bytes to standard output in one write, unbuffered. False when the write
  // failed or was short.
  virtual bool writeStandardOutput(std::string_view bytes) = 0;
  virtual void writeStandardError(std::string_view bytes) = 0;
  // From now on nothing reaches standard error, whoever writes to it: libraries that report
  // on descriptor 2 by themselves included. Called once the command line was accepted, after
  // which the process has nothing to say there.
  virtual void silenceStandardError() = 0;

  // Blocks for the next line of standard input, without its line feed or carriage return
  // plus line feed; nothing at end of input or on a read error. Safe on a background
  // thread.
  virtual std::optional<std::string> readStandardInputLine() = 0;

  // kill(pid, 0): true when a signal could be sent to the process.
  virtual bool canSignal(ProcessId pid) = 0;
  virtual ProcessId parentProcessId() = 0;

  // Seconds since some fixed origin, on a clock for durations: it never steps (a change of
  // the wall clock, by NTP or the user, moves it not at all) and it runs on while the
  // machine sleeps, so that a span measured on it is the user's time.
  virtual double now() = 0;

  // Ends the process at once with this status, nothing else done.
  [[noreturn]] virtual void exitNow(int status) = 0;
};

// The application object: main loop, timers, queues and the way the process ends.
class Application {
 public:
  virtual ~Application() = default;

  // A background helper: no dock icon, no menu bar, never activated.
  virtual void setActivationPolicyAccessory() = 0;

  // Runs the main loop on the calling (main) thread until terminate() is called.
  virtual void run() = 0;

  // Ends the application with exit status 0. Main thread only; the caller stops its own
  // work right after the call.
  virtual void terminate() = 0;

  // Calls `callback` on the main loop every `intervalSeconds` from now on, until the process
  // ends: the follower's tick is the one timer, and nothing stops it.
  virtual void scheduleRepeatingTimer(double intervalSeconds, std::function<void()> callback) = 0;

  // Runs `work` later on the main thread, inside the main loop. Safe from any thread.
  virtual void dispatchToMain(std::function<void()> work) = 0;

  // Runs `work` on a background thread.
  virtual void dispatchToBackground(std::function<void()> work) = 0;

  virtual Desktop& desktop() = 0;
  virtual System& system() = 0;
};

// The one application object of the process, made on the first call. Implemented by the
// backend that the binary is linked with.
Application& sharedApplication();

}  // namespace sf::platform
