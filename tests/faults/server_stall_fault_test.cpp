// The X server stops answering while Settings is followed: late is not gone.

#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "testing/child_process.h"
#include "testing/follower_binary.h"
#include "testing/follower_output.h"
#include "testing/parent_bundle.h"
#include "testing/settings_desktop.h"
#include "testing/stopped_server.h"

namespace sf::test {

using namespace std::chrono_literals;
namespace {

// The server stopped (SIGSTOP) for longer than the 2 s the process waits for an answer. The
// batch of the first look after it then runs out of time, and that is no answer: the panel hides
// and the process stays, and the placement comes back once the server answers again. A server that
// dies while it is stopped is gone: the process ends as when Settings is gone.
TEST(FaultsOnX11Stall, ALateServerHidesThePanelUntilItAnswersAndADeadOneEndsTheProcess) {
  const struct {
    const char* name;
    bool dies;
  } cases[] = {{"resumed", false}, {"killed while stopped", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsDesktop desktop;
    const ParentBundle bundle;
    ChildProcess follower(desktop.follower(acceptedArguments(bundle.path())));
    ASSERT_EQ(follower.readLine(), "ready");
    const std::string placement = desktop.expectedLine();
    ASSERT_EQ(follower.readLine(), placement);

    std::optional<StoppedServer> stopped(std::in_place, desktop.session().server());
    // The next tick's look goes unanswered and the last one stands; once its batch has waited
    // 2 s (the reply deadline) the server is late: well within 7 s, a tick, and slack for a
    // loaded machine.
    EXPECT_EQ(follower.readLine(7s + 1s * reactionSlack), hiddenLine);
    // Stopped for a further second (more than three ticks): nothing else is said or ended.
    EXPECT_EQ(follower.readLine(1s), std::nullopt);
    EXPECT_TRUE(follower.running());
    if (c.dies) {
      desktop.session().killServer();
      // Within two ticks, and slack for a loaded machine.
      EXPECT_EQ(follower.wait(1s * reactionSlack), exitedWith(0));
      EXPECT_EQ(follower.readLinesUntilEnd(1s), std::vector<std::string>{});
    } else {
      stopped.reset();
      // A new connection and a look: a tick or two once the server runs again.
      EXPECT_EQ(follower.readLine(3s), placement);
      EXPECT_EQ(follower.readLine(1s), std::nullopt);
      EXPECT_TRUE(follower.write("close\n"));
      EXPECT_EQ(follower.wait(), exitedWith(0));
    }
    EXPECT_EQ(follower.standardError(), "");
  }
}

}  // namespace
}  // namespace sf::test
