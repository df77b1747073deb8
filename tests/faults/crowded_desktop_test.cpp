// The follower on a desktop of twenty thousand windows: reading them all is slow, but no place
// the Settings window takes for a few ticks is lost.

#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

#include "platform/rect.h"
#include "testing/child_process.h"
#include "testing/follower_binary.h"
#include "testing/follower_output.h"
#include "testing/parent_bundle.h"
#include "testing/x_client.h"
#include "testing/x_session.h"

namespace sf::test {

using namespace std::chrono_literals;
namespace {

TEST(FaultsOnX11Crowded, EveryPlaceHeldForAFewTicksShowsAmongTwentyThousandWindows) {
  const ParentBundle bundle;
  XSession session({.windowManager = false});
  XClient x(session.display());

  // Without a window manager the test lists the windows itself, the Settings window on top and
  // active. Its owner is this process, so that it counts as running. The others stay unmapped:
  // the server takes quadratic time to map so many overlapping windows, and a follower asks
  // about every listed window whether it is mapped or not.
  const auto* screen = xcb_setup_roots_iterator(xcb_get_setup(x.get())).data;
  std::vector<std::uint32_t> windows;
  for (int i = 0; i < 20000; ++i) {
    const xcb_window_t w = xcb_generate_id(x.get());
    xcb_create_window(x.get(), XCB_COPY_FROM_PARENT, w, x.root(),
                      static_cast<std::int16_t>(i % 500), static_cast<std::int16_t>(i % 300), 200,
                      100, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    windows.push_back(w);
  }
  x.sync();
  const Rect start{100, 100, 400, 300};
  const xcb_window_t settings = x.createWindow(start);
  x.setProperty(settings, "WM_CLASS", "STRING", 8,
                std::string("settings\0com.apple.systempreferences\0", 38));
  x.setProperty32(settings, "_NET_WM_PID", "CARDINAL", {static_cast<std::uint32_t>(::getpid())});
  windows.push_back(settings);
  x.setProperty32(x.root(), "_NET_CLIENT_LIST", "WINDOW", windows);
  x.setProperty32(x.root(), "_NET_CLIENT_LIST_STACKING", "WINDOW", windows);
  x.setProperty32(x.root(), "_NET_ACTIVE_WINDOW", "WINDOW", {settings});
  const Rect screenArea{0, 0, 960, 600};

  ChildProcess follower(followerOptions(acceptedArguments(bundle.path()), session.display()));
  ASSERT_EQ(follower.readLine(), "ready");
  // The first read of every window: seconds in a sanitized build.
  ASSERT_EQ(follower.readLine(60s), expectedPlacementLine(start, screenArea));

  // Each place is held for a second, more than three ticks. A follower whose every tick read
  // the whole desktop again took longer than that for one tick here, and skipped places.
  std::vector<std::string> expected;
  for (int i = 1; i <= 5; ++i) {
    const Rect place{100.0 + 60 * i, 100.0 + 20 * i, start.width, start.height};
    const std::uint32_t corner[] = {static_cast<std::uint32_t>(place.x),
                                    static_cast<std::uint32_t>(place.y)};
    xcb_configure_window(x.get(), settings, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, corner);
    x.sync();
    expected.push_back(expectedPlacementLine(place, screenArea));
    std::this_thread::sleep_for(1s);
  }
  ASSERT_TRUE(follower.write("close\n"));
  EXPECT_EQ(follower.wait(10s), exitedWith(0));
  EXPECT_EQ(follower.readLinesUntilEnd(2s), expected);
  EXPECT_EQ(follower.standardError(), "");
}

}  // namespace
}  // namespace sf::test
