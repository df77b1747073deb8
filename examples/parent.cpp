// A parent of settings-follower in C++ with its client library: it shows and hides its panel
// as the helper says (here it prints what it would do), closes the helper once the permission
// is granted, and ends when the helper has ended.
//
//     parent FOLLOWER BUNDLE.app
//
// A line on standard input stands for the user granting the permission; a real parent asks
// the system instead (on macOS, CGPreflightScreenCaptureAccess()).
#include <poll.h>
#include <unistd.h>

#include <iostream>
#include <string>
#include <system_error>

#include <settings_follower/client.h>

namespace sfc = settings_follower;

int main(int argc, char** argv) try {
  if (argc != 3) {
    std::cerr << "usage: parent FOLLOWER BUNDLE.app\n";
    return 2;
  }
  std::cout << std::unitbuf;  // each line out as it happens
  sfc::Session helper = sfc::start({.helperPath = argv[1], .appBundle = argv[2]});
  std::optional<sfc::Ended> end;
  bool shown = false, input = true;
  while (!end) {
    pollfd fds[] = {{helper.fd(), POLLIN, 0}, {input ? STDIN_FILENO : -1, POLLIN, 0}};
    ::poll(fds, 2, 1000);
    if (fds[1].revents != 0) {
      input = false;  // one line only: the grant
      if (std::string line; std::getline(std::cin, line)) {
        std::cout << "permission granted: closing the helper\n";
        end = helper.close();  // writes "close" and reaps it; no SIGPIPE if it had gone
      }
    }
    while (auto event = end ? std::nullopt : helper.read()) {
      if (std::holds_alternative<sfc::Ready>(*event)) {
        std::cout << "helper ready\n";
      } else if (const auto* p = std::get_if<sfc::Placement>(&*event)) {
        std::cout << "show panel at " << p->x << ',' << p->y << " size " << p->width << 'x'
                  << p->height << '\n';
        shown = true;
      } else if (std::holds_alternative<sfc::Hidden>(*event)) {
        std::cout << "hide panel\n";
        shown = false;
      } else {
        end = std::get<sfc::Ended>(*event);
      }
    }
  }
  if (shown) {
    std::cout << "hide panel\n";  // at the end, whatever the last event said
  }
  if (end->status.code) {
    std::cout << "helper ended, status " << *end->status.code << '\n';
  } else {
    std::cout << "helper ended by signal " << end->status.signal.value_or(0) << '\n';
  }
} catch (const std::system_error& error) {
  std::cerr << "parent: " << error.what() << '\n';
  return 1;
}
