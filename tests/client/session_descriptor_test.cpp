// What the helper's process inherits, read from /proc: its two pipes and this process's
// standard error, and no other descriptor, not even one this process left inheritable.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "settings_follower/client.h"
#include "testing/child_process.h"

namespace settings_follower {
namespace {

using namespace std::chrono_literals;

std::string linkOf(const std::string& path) {
  std::error_code error;
  return std::filesystem::read_symlink(path, error).string();
}

TEST(SessionDescriptors, TheHelperGetsItsPipesAndStandardErrorOnly) {
  sf::test::TemporaryDirectory directory;
  const std::string script = directory.path() + "/stand-in";
  std::ofstream(script) << "#!/bin/sh\nexec sleep 30\n";
  ::chmod(script.c_str(), 0755);
  int leak[2];
  ASSERT_EQ(::pipe(leak), 0);  // inheritable: neither end is close-on-exec

  Session session = start({.helperPath = script, .appBundle = directory.path() + "/P.app"});
  const std::string fds = "/proc/" + std::to_string(session.pid()) + "/fd";
  ASSERT_TRUE(sf::test::waitUntil([&] {
    return std::filesystem::path(linkOf("/proc/" + std::to_string(session.pid()) + "/exe"))
               .filename() == "sleep";
  }));
  std::set<std::string> inherited;
  for (const auto& entry : std::filesystem::directory_iterator(fds)) {
    inherited.insert(entry.path().filename().string());
  }
  EXPECT_EQ(inherited, (std::set<std::string>{"0", "1", "2"}));
  EXPECT_TRUE(linkOf(fds + "/0").starts_with("pipe:"));
  EXPECT_TRUE(linkOf(fds + "/1").starts_with("pipe:"));
  EXPECT_EQ(linkOf(fds + "/2"), linkOf("/proc/self/fd/2"));
  EXPECT_EQ(linkOf(fds + "/1"), linkOf("/proc/self/fd/" + std::to_string(session.fd())));
  EXPECT_NE(linkOf(fds + "/0"), linkOf("/proc/self/fd/" + std::to_string(leak[0])));
  // This process's end is not inherited by the next program it starts.
  EXPECT_EQ(::fcntl(session.fd(), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
  ::close(leak[0]);
  ::close(leak[1]);
  session.close(100ms);
}

}  // namespace
}  // namespace settings_follower
