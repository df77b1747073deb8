#pragma once

// What the fault tests share: the follower binary and its command line, the form of its event
// lines, a parent process of the follower's own that a test can kill, and a Settings window on
// a private X session together with the place the panel must take below it.

#include <sys/types.h>
#include <xcb/xcb.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/rect.h"
#include "testing/child_process.h"
#include "testing/follower_output.h"
#include "testing/stopped_server.h"
#include "testing/x_client.h"
#include "testing/x_session.h"

namespace sf::test {

// Bounds on how soon the process reacts are a few ticks plus slack for a loaded machine; the
// sanitized builds run several times slower, so their slack is larger.
#ifdef SF_UNSANITIZED
inline constexpr int reactionSlack = 1;
#else
inline constexpr int reactionSlack = 3;
#endif

// One of the two event lines, whole: nothing before, after or in between.
bool isEventLine(const std::string& line);

// The follower with these arguments after the program; DISPLAY as given, or unset.
ChildProcess::Options followerOptions(std::vector<std::string> arguments,
                                      std::optional<std::string> display);

// The command line's required part, with a bundle that exists.
std::vector<std::string> acceptedArguments(const std::string& bundle);

// A parent of the follower's own: a shell that starts the follower as its child, hands it its
// standard streams (the shell's stdin, stdout and stderr pipes are the follower's) and waits.
// With `passPid` the follower is told the shell's pid with --parent-pid. This test process
// becomes a subreaper, so that the follower is its child once the shell is gone and its status
// can be read.
class FollowerWithParent {
 public:
  FollowerWithParent(ChildProcess::Options follower, bool passPid);
  ~FollowerWithParent();  // kills and reaps the follower if it still runs
  FollowerWithParent(const FollowerWithParent&) = delete;
  FollowerWithParent& operator=(const FollowerWithParent&) = delete;

  // The parent; its standard streams are the follower's.
  ChildProcess& parent() { return *parent_; }
  pid_t followerPid() const { return follower_; }

  // Kills the parent with SIGKILL and reaps it at once (a zombie could still be signalled).
  void killParent();
  // The follower's status once it ended, after the parent is gone; nothing on timeout.
  std::optional<ExitStatus> waitFollower(std::chrono::milliseconds timeout);

 private:
  std::unique_ptr<ChildProcess> parent_;
  pid_t follower_ = -1;
  std::optional<ExitStatus> status_;
};

// A display number that no server uses and none is likely to take while a test runs.
std::string unusedDisplay();

// An X session with openbox and the stand-in Settings window on it, active.
class SettingsDesktop {
 public:
  explicit SettingsDesktop(const std::string& geometry = "400x300+100+100");
  ~SettingsDesktop();  // ends the stand-in as endStandIn does
  SettingsDesktop(const SettingsDesktop&) = delete;
  SettingsDesktop& operator=(const SettingsDesktop&) = delete;

  XSession& session() { return session_; }
  XClient& client() { return *client_; }
  xcb_window_t window() const { return window_; }
  ChildProcess& settingsProcess() { return *settings_; }

  // The follower on this display.
  ChildProcess::Options follower(std::vector<std::string> arguments) const;

  // The window's frame as drawn now, and the work area of the screen.
  Rect frame();
  Rect workArea();
  // Waits until the frame stays where it is for a few reads, and returns it.
  Rect settledFrame();
  // The placement line for the window where it is now, on the screen's work area
  // (expectedPlacementLine).
  std::string expectedLine();

  // Moves the frame's top-left corner there and waits until the window manager did.
  void moveTo(int x, int y);

 private:
  XSession session_;
  std::unique_ptr<XClient> client_;
  std::unique_ptr<ChildProcess> settings_;
  xcb_window_t window_ = XCB_NONE;
};

// Reads lines until one equals `wanted`; every line read is appended to `lines`.
bool readUntil(ChildProcess& process, const std::string& wanted, std::vector<std::string>& lines,
               std::chrono::milliseconds timeout = std::chrono::seconds{5});

}  // namespace sf::test
