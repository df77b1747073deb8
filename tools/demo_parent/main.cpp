// demo-parent: the smallest complete parent of settings-follower, and the example to read
// before writing one.
//
//   demo-parent [--follower <path>] [--app-bundle <path>.app] [--permission screen|accessibility]
//
// It starts the follower as its child, with its own process id as --parent-pid, and then:
//   - writes every line it receives from the follower, unchanged, on its own standard output;
//   - shows, moves and hides the guidance panel as the event lines say;
//   - closes the follower on SIGINT or SIGTERM, or when its own standard input carries the line
//     "close" (the end of its standard input changes nothing, so it can run in the background);
//   - ends when the follower has ended, and exits with the follower's status (128 plus the
//     signal that ended it, the shell's convention).
// The follower is started, read and closed with the client library (settings_follower/client.h).
//
// By default the follower is the settings-follower next to this program, the bundle an empty
// Demo.app made for the run, and the permission "screen".

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/posix/unique_fd.h"
#include "settings_follower/client.h"
#include "tools/demo_parent/demo_bundle.h"
#include "tools/demo_parent/line_buffer.h"
#include "tools/demo_parent/panel_window.h"

namespace sf::demo {
namespace {

namespace follower = settings_follower;
using platform::UniqueFd;

struct Options {
  std::string follower;
  std::optional<std::string> bundle;
  std::string permission = "screen";
};

constexpr std::string_view usage =
    "Usage: demo-parent [--follower <path>] [--app-bundle <path>.app] "
    "[--permission screen|accessibility]\n";

std::optional<Options> parseOptions(int argc, char** argv) {
  Options options;
  // Next to this program: where the build puts both.
  std::error_code error;
  auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) {
    self = argv[0];
  }
  options.follower = (self.parent_path() / "settings-follower").string();

  for (int i = 1; i < argc; i += 2) {
    const std::string_view name = argv[i];
    if (i + 1 >= argc) {
      return std::nullopt;
    }
    const std::string value = argv[i + 1];
    if (name == "--follower") {
      options.follower = value;
    } else if (name == "--app-bundle") {
      options.bundle = value;
    } else if (name == "--permission" && (value == "screen" || value == "accessibility")) {
      options.permission = value;
    } else {
      return std::nullopt;
    }
  }
  return options;
}

// What the panel says. The first line is its heading.
std::vector<std::string> panelText(const std::string& bundle, const std::string& permission) {
  const std::string app = std::filesystem::path(bundle).stem().string();
  const bool screen = permission == "screen";
  const std::string what = screen ? "Screen Recording" : "Accessibility";
  return {
      "Turn on " + what + " for " + app,
      app + (screen ? " needs this permission to record the screen."
                    : " needs this permission to control the computer."),
      "",
      "1. In Settings, open Privacy & Security.",
      "2. Choose " + what + ".",
      "3. Switch on " + app + " in the list.",
      "4. Quit and reopen " + app + " when asked.",
      "",
      "This panel follows the Settings window.",
  };
}

// SIGINT and SIGTERM become a byte on this pipe, so that the main loop sees them in poll().
int signalPipeWrite = -1;

void onSignal(int) {
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t ignored = ::write(signalPipeWrite, &byte, 1);
  errno = saved;
}

UniqueFd installSignalPipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    throw std::system_error(errno, std::generic_category(), "pipe2");
  }
  signalPipeWrite = fds[1];  // kept open for the life of the process
  struct sigaction action = {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
  return UniqueFd(fds[0]);
}

// Drains a readable descriptor into `buffer`; false at its end.
bool readInto(int fd, LineBuffer& buffer) {
  char bytes[1024];
  const ssize_t count = ::read(fd, bytes, sizeof bytes);
  if (count > 0) {
    buffer.append({bytes, static_cast<std::size_t>(count)});
  }
  return count > 0 || (count < 0 && errno == EINTR);
}

// What the main loop waits on, in the order of its poll() array.
enum Source : std::size_t { followerOutput, displayEvents, ownInput, signalPipe, sourceCount };

// The status to exit with for the follower's: its exit code, or 128 plus its signal.
int statusOf(const follower::Ended& end) {
  if (end.reason == follower::EndReason::badOutput) {
    std::cerr << "demo-parent: the follower wrote a line outside its format: " << end.badLine
              << '\n';
  }
  if (end.status.code) {
    return *end.status.code;
  }
  return end.status.signal ? 128 + *end.status.signal : 1;
}

// The demo's parts and its main loop: the panel, the follower started for it, and the three
// other things it listens to (the display, its own standard input, the signals).
class DemoParent {
 public:
  explicit DemoParent(const Options& options);

  // Runs until the follower has ended; returns the status to exit with.
  int run();

 private:
  // Serves X events (Expose: redraw), also those xcb read while waiting for a reply, and asks
  // the follower to close once the display is lost.
  void serveDisplay();
  // Blocks until one of the sources has something; says which have.
  std::array<bool, sourceCount> waitForSources();
  // A signal closes the follower.
  void answerSignals();
  // The line "close" on the demo's own input asks the follower to close.
  void readOwnInput();
  // Echoes the follower's events as its lines and moves, shows or hides the panel as they say.
  void followEvents();
  void closeFollower();

  std::unique_ptr<DemoBundle> demoBundle_;  // made only when no bundle was given
  std::string bundle_;
  // The window before the follower: without a display there is nothing to show, so no
  // follower is started.
  PanelWindow panel_;
  UniqueFd signals_;
  follower::Session follower_;
  std::optional<follower::Ended> end_;
  LineBuffer input_;
  bool inputOpen_ = true;
  bool displayLost_ = false;
};

DemoParent::DemoParent(const Options& options)
    : demoBundle_(options.bundle ? nullptr : std::make_unique<DemoBundle>()),
      bundle_(options.bundle ? *options.bundle : demoBundle_->path()),
      panel_(panelText(bundle_, options.permission)),
      signals_(installSignalPipe()),
      follower_(follower::start({.helperPath = options.follower,
                                 .appBundle = bundle_,
                                 .permission = options.permission == "screen"
                                                   ? follower::Permission::screen
                                                   : follower::Permission::accessibility})) {}

int DemoParent::run() {
  while (!end_) {
    serveDisplay();
    const auto ready = waitForSources();
    if (ready[signalPipe]) {
      answerSignals();
    }
    if (ready[ownInput]) {
      readOwnInput();
    }
    if (ready[followerOutput]) {
      followEvents();
    }
  }
  panel_.hide();
  return statusOf(*end_);
}

void DemoParent::serveDisplay() {
  panel_.processEvents();
  if (!displayLost_ && !panel_.connected()) {
    std::cerr << "demo-parent: lost the X display; closing the follower\n";
    closeFollower();
    displayLost_ = true;
  }
}

std::array<bool, sourceCount> DemoParent::waitForSources() {
  // A negative descriptor is passed over by poll().
  std::array<pollfd, sourceCount> fds{};
  fds[followerOutput] = {follower_.fd(), POLLIN, 0};
  fds[displayEvents] = {displayLost_ ? -1 : panel_.fd(), POLLIN, 0};
  fds[ownInput] = {inputOpen_ ? STDIN_FILENO : -1, POLLIN, 0};
  fds[signalPipe] = {signals_.get(), POLLIN, 0};
  std::array<bool, sourceCount> ready{};
  // Without a deadline: every source is the demo's own or its child's, and the follower ends
  // by itself (and its descriptor stays readable until the session has ended). On EINTR
  // nothing is ready; the signal's byte is read on the next round.
  if (::poll(fds.data(), fds.size(), -1) > 0) {
    for (std::size_t i = 0; i < sourceCount; ++i) {
      ready[i] = fds[i].revents != 0;
    }
  }
  return ready;
}

void DemoParent::answerSignals() {
  char drained[16];
  while (::read(signals_.get(), drained, sizeof drained) > 0) {
  }
  closeFollower();
}

void DemoParent::readOwnInput() {
  inputOpen_ = readInto(STDIN_FILENO, input_);
  while (const auto line = input_.next()) {
    if (*line == "close") {
      closeFollower();
    }
  }
}

void DemoParent::followEvents() {
  while (auto event = follower_.read()) {
    if (const auto* end = std::get_if<follower::Ended>(&*event)) {
      end_ = *end;
      return;
    }
    std::cout << follower::lineOf(*event) << std::endl;  // flushed: each line seen at once
    if (displayLost_) {
      continue;
    }
    if (const auto* placement = std::get_if<follower::Placement>(&*event)) {
      panel_.show(static_cast<int>(placement->x), static_cast<int>(placement->y),
                  static_cast<int>(placement->width), static_cast<int>(placement->height));
    } else if (std::holds_alternative<follower::Hidden>(*event)) {
      panel_.hide();
    }
  }
}

void DemoParent::closeFollower() {
  if (!end_) {
    end_ = follower_.close();
  }
}

}  // namespace
}  // namespace sf::demo

int main(int argc, char** argv) {
  const auto options = sf::demo::parseOptions(argc, argv);
  if (!options) {
    std::cerr << sf::demo::usage;
    return 2;
  }
  try {
    return sf::demo::DemoParent(*options).run();
  } catch (const std::exception& error) {
    std::cerr << "demo-parent: " << error.what() << '\n';
    return 1;
  }
}
