/*
 * Starts the processes and the private X session the fault tests work on, and holds each
 * constructor until what it started has reached a known state. FollowerWithParent puts a shell
 * between the test and the follower, learns the follower's pid from the shell's standard error,
 * and can reap the follower itself once the shell is dead. SettingsDesktop brings up a window
 * under openbox and reads the frame and work area from which the expected placement line is
 * computed. Set-up that misses its deadline throws, while waitFollower and readUntil report a
 * timeout through their result.
 */
#include "faults/fault_support.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <regex>
#include <stdexcept>
#include <thread>

#include "testing/stand_in.h"

namespace sf::test {

using namespace std::chrono_literals;

bool isEventLine(const std::string& line) {
  // The number pattern takes 0, 15 and -15 but not -0, 015 or +15.
  static const std::regex event(R"(\{"visible":false\}|\{"height":264,"visible":true,"width":368,)"
                                R"("x":(0|-?[1-9][0-9]*),"y":(0|-?[1-9][0-9]*)\})");
  return std::regex_match(line, event);
}

ChildProcess::Options followerOptions(std::vector<std::string> arguments,
                                      std::optional<std::string> display) {
  arguments.insert(arguments.begin(), SF_FOLLOWER_BINARY);
  return {.arguments = std::move(arguments), .environment = {{"DISPLAY", std::move(display)}}};
}

std::vector<std::string> acceptedArguments(const std::string& bundle) {
  return {"--app-bundle", bundle, "--permission", "screen"};
}

FollowerWithParent::FollowerWithParent(ChildProcess::Options follower, bool passPid) {
  // Orphans go to the nearest subreaper, so this has to hold before the shell can die; otherwise
  // waitpid could not collect the follower.
  if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
    throw std::runtime_error("cannot become a subreaper");
  }
  // Without job control an asynchronous command's standard input is /dev/null unless it is
  // redirected, so the shell's own goes on through descriptor 3.
  std::string script = "exec 3<&0; \"$@\"";
  // The shell expands $$ to its own pid, and the option lands after all the follower's other
  // arguments.
  if (passPid) {
    script += " --parent-pid $$";
  }
  // The follower gets the shell's original input and both drop the spare descriptor 3. The pid
  // goes to standard error, so standard output carries the follower's lines alone. The final wait
  // keeps the shell alive as the parent.
  script += " <&3 3<&- & echo $! >&2; exec 3<&-; wait";
  // The last "sh" becomes $0, so "$@" begins with the follower's program.
  follower.arguments.insert(follower.arguments.begin(), {"sh", "-c", script, "sh"});
  parent_ = std::make_unique<ChildProcess>(std::move(follower));

  std::string said;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  // Only the line feed shows that the pid is complete: "12" could be the start of "1234\n".
  while (said.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    said += parent_->standardError();
  }
  if (said.find('\n') == std::string::npos) {
    throw std::runtime_error("the parent shell did not start the follower");
  }
  follower_ = static_cast<pid_t>(std::stol(said));
}

FollowerWithParent::~FollowerWithParent() {
  // A stored status means the follower was already reaped and its pid may belong to another
  // process by now.
  if (!status_ && follower_ > 0) {
    ::kill(follower_, SIGKILL);
  }
  parent_.reset();  // the shell gone, the follower is this process's child, if not reaped yet
  if (!status_ && follower_ > 0) {
    int raw = 0;
    while (::waitpid(follower_, &raw, 0) < 0 && errno == EINTR) {
    }
  }
}

void FollowerWithParent::killParent() {
  parent_->signal(SIGKILL);
  if (!parent_->wait(5s)) {
    throw std::runtime_error("the parent shell did not die");
  }
}

// Polls, because the follower becomes this process's child only when the shell is gone; until then
// waitpid fails, which counts as not ended. The status is kept, since a process can be reaped only
// once, and later calls return it at once. Even a zero timeout polls once.
std::optional<ExitStatus> FollowerWithParent::waitFollower(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!status_) {
    int raw = 0;
    const pid_t done = ::waitpid(follower_, &raw, WNOHANG);
    if (done == follower_) {
      // An exit with code 3 gives {true, 3, 0}, a death by SIGKILL {false, 0, 9}.
      status_ = WIFEXITED(raw) ? ExitStatus{true, WEXITSTATUS(raw), 0}
                               : ExitStatus{false, 0, WIFSIGNALED(raw) ? WTERMSIG(raw) : 0};
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      break;
    }
    std::this_thread::sleep_for(2ms);
  }
  return status_;
}

std::string unusedDisplay() {
  // Xvfb -displayfd takes the lowest free numbers; these are far above them.
  for (int n = 3000 + static_cast<int>(::getpid() % 1000);; ++n) {
    // Pid 4321 starts the search at 3321, so test processes running side by side mostly start at
    // different numbers.
    const std::string number = std::to_string(n);
    if (!std::filesystem::exists("/tmp/.X11-unix/X" + number) &&
        !std::filesystem::exists("/tmp/.X" + number + "-lock")) {
      return ":" + number;
    }
  }
}

SettingsDesktop::SettingsDesktop(const std::string& geometry)
    : client_(std::make_unique<XClient>(session_.display())) {
  auto options = session_.onDisplay({SF_SETTINGS_WINDOW, "--geometry", geometry});
  options.inputFile = "/dev/null";
  settings_ = std::make_unique<ChildProcess>(std::move(options));
  for (;;) {
    const auto line = settings_->readLine(10s);
    if (!line) {
      throw std::runtime_error("settings-window did not map its window " + std::to_string(window_) +
                               ": " + settings_->standardError() + "\n" + session_.logs());
    }
    // The id line has to come before "mapped", which ends the loop; "window 4194305" gives
    // 4194305.
    if (line->rfind("window ", 0) == 0) {
      window_ = static_cast<xcb_window_t>(std::stoul(line->substr(7)));
    } else if (*line == "mapped") {
      break;
    }
  }
  const auto has = [](const std::vector<std::uint32_t>& values, std::uint32_t value) {
    return std::find(values.begin(), values.end(), value) != values.end();
  };
  // Activation is requested only once openbox lists the window, shows it and has given it its four
  // frame extents.
  const bool managed = waitUntil([&] {
    return has(client_->property32(client_->root(), "_NET_CLIENT_LIST"), window_) &&
           has(client_->property32(client_->root(), "_NET_CLIENT_LIST_STACKING"), window_) &&
           client_->viewable(window_) &&
           client_->property32(window_, "_NET_FRAME_EXTENTS").size() == 4;
  });
  if (!managed) {
    throw std::runtime_error("openbox did not take the Settings window on");
  }
  client_->activate(window_);
  // The stacking list runs from bottom to top, so its last entry is the topmost window.
  const bool active = waitUntil([&] {
    const auto stacking = client_->property32(client_->root(), "_NET_CLIENT_LIST_STACKING");
    return client_->property32(client_->root(), "_NET_ACTIVE_WINDOW") ==
               std::vector<std::uint32_t>{window_} &&
           !stacking.empty() && stacking.back() == window_;
  });
  if (!active) {
    throw std::runtime_error("openbox did not activate the Settings window");
  }
}

// The body runs before any member is destroyed, so the client and the session are still there to
// check openbox's list.
SettingsDesktop::~SettingsDesktop() {
  EXPECT_TRUE(endStandIn(*settings_, *client_, {window_}))
      << "openbox still lists the Settings window after its process ended";
}

ChildProcess::Options SettingsDesktop::follower(std::vector<std::string> arguments) const {
  return followerOptions(std::move(arguments), session_.display());
}

Rect SettingsDesktop::frame() {
  const auto frame = client_->outerFrame(window_);
  if (!frame) {
    throw std::runtime_error("the Settings window has no frame");
  }
  return *frame;
}

Rect SettingsDesktop::workArea() {
  const auto area = client_->property32(client_->root(), "_NET_WORKAREA");
  if (area.size() < 4) {
    throw std::runtime_error("no work area");
  }
  // Property values arrive unsigned; the signed cast turns an origin of 4294967286 back into -10.
  return {static_cast<double>(static_cast<std::int32_t>(area[0])),
          static_cast<double>(static_cast<std::int32_t>(area[1])), static_cast<double>(area[2]),
          static_cast<double>(area[3])};
}

Rect SettingsDesktop::settledFrame() {
  Rect last = frame();
  int same = 0;
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  // Three matches in a row mean four equal reads over at least 150 ms; any change starts the count
  // again.
  while (same < 3) {
    if (std::chrono::steady_clock::now() >= deadline) {
      throw std::runtime_error("the Settings window does not settle");
    }
    std::this_thread::sleep_for(50ms);
    const Rect now = frame();
    same = now == last ? same + 1 : 0;
    last = now;
  }
  return last;
}

std::string SettingsDesktop::expectedLine() {
  return expectedPlacementLine(settledFrame(), workArea());
}

void SettingsDesktop::moveTo(int x, int y) {
  client_->moveFrame(window_, x, y);
  const bool moved = waitUntil([&] {
    const Rect now = frame();
    return now.x == x && now.y == y;
  });
  if (!moved) {
    throw std::runtime_error("openbox did not move the Settings window");
  }
}

// The timeout covers the whole call, not each line: with 5 s, a line read after 2 s leaves 3 s for
// the rest. On false, `lines` still holds what was read before; on true, its last element is the
// wanted line.
bool readUntil(ChildProcess& process, const std::string& wanted, std::vector<std::string>& lines,
               std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left <= 0ms) {
      return false;
    }
    const auto line = process.readLine(left);
    if (!line) {
      return false;
    }
    lines.push_back(*line);
    if (*line == wanted) {
      return true;
    }
  }
}

}  // namespace sf::test
