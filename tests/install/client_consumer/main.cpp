// A parent built against the installed client library: a helper that cannot be started is an
// error it can read; the installed helper, the package's default, starts, writes ready and (with
// no display, so no Settings) a hidden line, and ends on close() with status 0. Prints what
// differs and exits with 1 then.

#include <cerrno>
#include <chrono>
#include <iostream>
#include <system_error>

#include <settings_follower/client.h>

namespace sfc = settings_follower;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: client-consumer BUNDLE.app\n";
    return 2;
  }
  int failures = 0;
  const auto expect = [&](bool holds, const char* what) {
    if (!holds) {
      std::cout << "not so: " << what << '\n';
      ++failures;
    }
  };
  try {
    sfc::start({.helperPath = "/nonexistent/settings-follower", .appBundle = argv[1]});
    expect(false, "a missing helper is not started");
  } catch (const std::system_error& error) {
    expect(error.code() == std::errc::no_such_file_or_directory, "a missing helper gives ENOENT");
  }

  const sfc::Options options{.appBundle = argv[1]};
  std::cout << "default helper: " << options.helperPath << '\n';
  sfc::Session helper = sfc::start(options);
  expect(helper.next(std::chrono::seconds(10)) == sfc::Event(sfc::Ready{}), "ready comes first");
  expect(helper.next(std::chrono::seconds(10)) == sfc::Event(sfc::Hidden{}), "then hidden");
  const sfc::Ended end = helper.close();
  expect(end.reason == sfc::EndReason::closed && end.status.code == 0, "closed, status 0");
  return failures == 0 ? 0 : 1;
}
