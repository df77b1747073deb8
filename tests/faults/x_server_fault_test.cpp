// The X server the follower is to ask was never there.

#include <gtest/gtest.h>

#include <thread>

#include "testing/child_process.h"
#include "testing/follower_binary.h"
#include "testing/follower_output.h"
#include "testing/parent_bundle.h"
#include "testing/x_session.h"

namespace sf::test {

using namespace std::chrono_literals;
namespace {

TEST(FaultsWithoutDisplay, NoXServerGivesTheHiddenEventAndEndsAfterTheGracePeriod) {
  const ParentBundle bundle;

  // A display number without a server, no DISPLAY at all, and a DISPLAY that names nothing.
  // Every tick tries to connect again; the runs go side by side.
  const std::optional<std::string> displays[] = {unusedDisplay(), std::nullopt, ":"};
  const auto started = std::chrono::steady_clock::now();
  std::vector<std::unique_ptr<ChildProcess>> followers;
  for (const auto& display : displays) {
    followers.push_back(
        std::make_unique<ChildProcess>(followerOptions(acceptedArguments(bundle.path()), display)));
  }
  for (std::size_t i = 0; i < followers.size(); ++i) {
    SCOPED_TRACE(displays[i].value_or("DISPLAY unset"));
    EXPECT_EQ(followers[i]->readLine(), "ready");
    EXPECT_EQ(followers[i]->readLine(), hiddenLine);
  }
  // Each started after `started`, so none of them has reached 10 s here.
  std::this_thread::sleep_until(started + 9800ms);
  for (std::size_t i = 0; i < followers.size(); ++i) {
    SCOPED_TRACE(displays[i].value_or("DISPLAY unset"));
    EXPECT_TRUE(followers[i]->running());
  }
  // The first tick after 10 s ends each: by 10.3 s, and 1.7 s slack for a loaded machine,
  // three times that in the sanitized builds (ThreadSanitizer alone holds every process 1 s
  // at its exit).
  const auto gone = started + 10300ms + reactionSlack * 1700ms;
  for (std::size_t i = 0; i < followers.size(); ++i) {
    SCOPED_TRACE(displays[i].value_or("DISPLAY unset"));
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        gone - std::chrono::steady_clock::now());
    EXPECT_EQ(followers[i]->wait(std::max(left, 0ms)), exitedWith(0));
    EXPECT_EQ(followers[i]->readLinesUntilEnd(1s), std::vector<std::string>{});
    EXPECT_EQ(followers[i]->standardError(), "");
  }
}

}  // namespace
}  // namespace sf::test
