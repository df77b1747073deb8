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

#include <cerrno>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "demo_bundle.h"
#include "event_line.h"
#include "follower_process.h"
#include "line_buffer.h"
#include "panel_window.h"
#include "unique_fd.h"

namespace {

struct Options {
  std::string follower;
  std::optional<std::string> bundle;
  std::string permission = "screen";
};

constexpr std::string_view kUsage =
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

demo::UniqueFd installSignalPipe() {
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
  return demo::UniqueFd(fds[0]);
}

// Drains a readable descriptor into `buffer`; false at its end.
bool readInto(int fd, demo::LineBuffer& buffer) {
  char bytes[1024];
  const ssize_t count = ::read(fd, bytes, sizeof bytes);
  if (count > 0) {
    buffer.append({bytes, static_cast<std::size_t>(count)});
  }
  return count > 0 || (count < 0 && errno == EINTR);
}

int run(const Options& options) {
  std::optional<demo::DemoBundle> demoBundle;
  if (!options.bundle) {
    demoBundle.emplace();
  }
  const std::string bundle = options.bundle ? *options.bundle : demoBundle->path();

  // The window first: without a display there is nothing to show, so no follower is started.
  demo::PanelWindow panel(panelText(bundle, options.permission));
  demo::UniqueFd signals = installSignalPipe();
  demo::FollowerProcess follower(
      options.follower, {"--app-bundle", bundle, "--permission", options.permission, "--parent-pid",
                         std::to_string(::getpid())});

  demo::LineBuffer input;
  bool inputOpen = true;
  bool displayLost = false;
  ssize_t signalsSeen = 0;
  while (follower.outputFd() >= 0) {
    // X events first (Expose: redraw), also those xcb read while waiting for a reply.
    panel.processEvents();
    if (!displayLost && !panel.connected()) {
      std::cerr << "demo-parent: lost the X display; closing the follower\n";
      follower.close();
      displayLost = true;
    }
    pollfd fds[] = {
        {follower.outputFd(), POLLIN, 0},
        {displayLost ? -1 : panel.fd(), POLLIN, 0},
        {inputOpen ? STDIN_FILENO : -1, POLLIN, 0},
        {signals.get(), POLLIN, 0},
    };
    if (::poll(fds, 4, -1) < 0) {
      continue;  // EINTR: a signal, whose byte is now on the pipe
    }

    if (fds[3].revents != 0) {
      char drained[16];
      ssize_t count = 0;
      while ((count = ::read(signals.get(), drained, sizeof drained)) > 0) {
        signalsSeen += count;  // one byte per signal
      }
      follower.close();
      if (signalsSeen > 1) {
        ::kill(follower.pid(), SIGTERM);  // asked twice: do not wait for a polite end
      }
    }

    if (fds[2].revents != 0) {
      inputOpen = readInto(STDIN_FILENO, input);
      while (auto line = input.next()) {
        if (*line == "close") {
          follower.close();
        }
      }
    }

    if (fds[0].revents != 0) {
      for (const std::string& line : follower.readLines()) {
        std::cout << line << std::endl;  // flushed: whoever reads us sees each line at once
        const auto event = demo::parseEventLine(line);
        if (!event || displayLost) {
          continue;  // "ready", or a line this parent does not know: ignored
        }
        if (event->visible) {
          panel.show(event->x, event->y, event->width, event->height);
        } else {
          panel.hide();
        }
      }
    }
  }
  panel.hide();
  return follower.wait();
}

}  // namespace

int main(int argc, char** argv) {
  const auto options = parseOptions(argc, argv);
  if (!options) {
    std::cerr << kUsage;
    return 2;
  }
  try {
    return run(*options);
  } catch (const std::exception& error) {
    std::cerr << "demo-parent: " << error.what() << '\n';
    return 1;
  }
}
