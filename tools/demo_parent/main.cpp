// demo-parent: the smallest complete parent of settings-follower, and the example to read
// before writing one.
//
//   demo-parent [--follower <path>] [--app-bundle <path>.app] [--permission screen|accessibility]
//
// It starts the follower as its child, with its own process id as --parent-pid, and then:
//   - writes every line it receives from the follower, unchanged, on its own standard output;
//   - shows, moves and hides the guidance panel as the event lines say;
//   - asks the follower to close (the line "close") on SIGINT or SIGTERM, or when its own
//     standard input carries the line "close" (the end of its standard input changes nothing,
//     so it can run in the background);
//   - ends when the follower's output ends, and exits with the follower's status.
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
#include "tools/demo_parent/demo_bundle.h"
#include "tools/demo_parent/event_line.h"
#include "tools/demo_parent/follower_process.h"
#include "tools/demo_parent/line_buffer.h"
#include "tools/demo_parent/panel_window.h"

namespace sf::demo {
namespace {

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

platform::UniqueFd installSignalPipe() {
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
  return platform::UniqueFd(fds[0]);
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

// The demo's parts and its main loop: the panel, the follower started for it, and the three
// other things it listens to (the display, its own standard input, the signals).
class DemoParent {
 public:
  explicit DemoParent(const Options& options);

  // Runs until the follower's output ends; returns the status to exit with.
  int run();

 private:
  // Serves X events (Expose: redraw), also those xcb read while waiting for a reply, and asks
  // the follower to close once the display is lost.
  void serveDisplay();
  // Blocks until one of the sources has something; says which have.
  std::array<bool, sourceCount> waitForSources();
  // A first signal asks the follower to close; a second one does not wait for that.
  void answerSignals();
  // The line "close" on the demo's own input asks the follower to close.
  void readOwnInput();
  // Echoes the follower's lines and moves, shows or hides the panel as they say.
  void followLines();

  std::unique_ptr<DemoBundle> demoBundle_;  // made only when no bundle was given
  std::string bundle_;
  // The window before the follower: without a display there is nothing to show, so no
  // follower is started.
  PanelWindow panel_;
  platform::UniqueFd signals_;
  FollowerProcess follower_;
  LineBuffer input_;
  bool inputOpen_ = true;
  bool displayLost_ = false;
  ssize_t signalsSeen_ = 0;
};

DemoParent::DemoParent(const Options& options)
    : demoBundle_(options.bundle ? nullptr : std::make_unique<DemoBundle>()),
      bundle_(options.bundle ? *options.bundle : demoBundle_->path()),
      panel_(panelText(bundle_, options.permission)),
      signals_(installSignalPipe()),
      follower_(options.follower, {"--app-bundle", bundle_, "--permission", options.permission,
                                   "--parent-pid", std::to_string(::getpid())}) {}

int DemoParent::run() {
  while (follower_.outputFd() >= 0) {
    serveDisplay();
    const auto ready = waitForSources();
    if (ready[signalPipe]) {
      answerSignals();
    }
    if (ready[ownInput]) {
      readOwnInput();
    }
    if (ready[followerOutput]) {
      followLines();
    }
  }
  panel_.hide();
  return follower_.wait();
}

void DemoParent::serveDisplay() {
  panel_.processEvents();
  if (!displayLost_ && !panel_.connected()) {
    std::cerr << "demo-parent: lost the X display; closing the follower\n";
    follower_.close();
    displayLost_ = true;
  }
}

std::array<bool, sourceCount> DemoParent::waitForSources() {
  // A negative descriptor is passed over by poll().
  std::array<pollfd, sourceCount> fds{};
  fds[followerOutput] = {follower_.outputFd(), POLLIN, 0};
  fds[displayEvents] = {displayLost_ ? -1 : panel_.fd(), POLLIN, 0};
  fds[ownInput] = {inputOpen_ ? STDIN_FILENO : -1, POLLIN, 0};
  fds[signalPipe] = {signals_.get(), POLLIN, 0};
  std::array<bool, sourceCount> ready{};
  // Without a deadline: every source is the demo's own or its child's, and the follower ends
  // by itself. On EINTR nothing is ready; the signal's byte is read on the next round.
  if (::poll(fds.data(), fds.size(), -1) > 0) {
    for (std::size_t i = 0; i < sourceCount; ++i) {
      ready[i] = fds[i].revents != 0;
    }
  }
  return ready;
}

void DemoParent::answerSignals() {
  char drained[16];
  ssize_t count = 0;
  while ((count = ::read(signals_.get(), drained, sizeof drained)) > 0) {
    signalsSeen_ += count;  // one byte per signal
  }
  follower_.close();
  if (signalsSeen_ > 1) {
    ::kill(follower_.pid(), SIGTERM);
  }
}

void DemoParent::readOwnInput() {
  inputOpen_ = readInto(STDIN_FILENO, input_);
  while (const auto line = input_.next()) {
    if (*line == "close") {
      follower_.close();
    }
  }
}

void DemoParent::followLines() {
  for (const std::string& line : follower_.readLines()) {
    std::cout << line << std::endl;  // flushed: whoever reads us sees each line at once
    const auto event = parseEventLine(line);
    if (!event || displayLost_) {
      continue;  // "ready", or a line this parent does not know: ignored
    }
    if (event->visible) {
      panel_.show(event->x, event->y, event->width, event->height);
    } else {
      panel_.hide();
    }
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
