// A desktop busy with other clients: a flood of property changes on other windows, a Settings
// window whose id its client frees and takes again, a client list longer than any window
// manager writes, and window managers that stop listing for a while. No window manager: the
// test lists the windows itself, as a minimal one would, and leaves the lists alone where a
// careless one does.

#include <gtest/gtest.h>
#include <signal.h>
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

const Rect screenArea{0, 0, 960, 600};

// A screen without a window manager, with `others` unmapped listed windows and the Settings
// window, owned by this process, mapped, on top and active.
class BusyDesktop {
 public:
  explicit BusyDesktop(int others, const Rect& settingsFrame = {200, 100, 500, 400})
      : session_({.windowManager = false}), x_(session_.display()) {
    const auto* screen = xcb_setup_roots_iterator(xcb_get_setup(x_.get())).data;
    for (int i = 0; i < others; ++i) {
      const xcb_window_t w = xcb_generate_id(x_.get());
      xcb_create_window(x_.get(), XCB_COPY_FROM_PARENT, w, x_.root(), 0, 0, 100, 100, 0,
                        XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
      others_.push_back(w);
    }
    settings_ = x_.createWindow(settingsFrame);
    nameAsSettings(settings_);
    list(others_);
  }

  XSession& session() { return session_; }
  XClient& x() { return x_; }
  xcb_window_t settings() const { return settings_; }
  const std::vector<std::uint32_t>& others() const { return others_; }

  // WM_CLASS and _NET_WM_PID of a Settings window of this process.
  void nameAsSettings(xcb_window_t window) {
    x_.setProperty(window, "WM_CLASS", "STRING", 8,
                   std::string("settings\0com.apple.systempreferences\0", 38));
    x_.setProperty32(window, "_NET_WM_PID", "CARDINAL", {static_cast<std::uint32_t>(::getpid())});
  }

  // Both lists: Settings first, the oldest client, then `clients`; in the stacking list below
  // everything but Settings on top. Settings active.
  void list(const std::vector<std::uint32_t>& clients) {
    std::vector<std::uint32_t> clientList{settings_};
    clientList.insert(clientList.end(), clients.begin(), clients.end());
    std::vector<std::uint32_t> stacking = clients;
    stacking.push_back(settings_);
    x_.setProperty32(x_.root(), "_NET_CLIENT_LIST", "WINDOW", clientList);
    x_.setProperty32(x_.root(), "_NET_CLIENT_LIST_STACKING", "WINDOW", stacking);
    x_.setProperty32(x_.root(), "_NET_ACTIVE_WINDOW", "WINDOW", {settings_});
  }

  // Announces a window manager as EWMH has it: a window of its own named on the root and on
  // itself by _NET_SUPPORTING_WM_CHECK.
  void announceWindowManager() {
    const xcb_window_t check = xcb_generate_id(x_.get());
    const auto* screen = xcb_setup_roots_iterator(xcb_get_setup(x_.get())).data;
    xcb_create_window(x_.get(), XCB_COPY_FROM_PARENT, check, x_.root(), -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    for (const xcb_window_t w : {check, x_.root()}) {
      x_.setProperty32(w, "_NET_SUPPORTING_WM_CHECK", "WINDOW", {check});
    }
  }

  ChildProcess::Options follower() const {
    return followerOptions(acceptedArguments(bundle_.path()), session_.display());
  }

 private:
  const ParentBundle bundle_;
  XSession session_;
  XClient x_;
  std::vector<std::uint32_t> others_;
  xcb_window_t settings_ = XCB_NONE;
};

void moveWindow(XClient& x, xcb_window_t window, const Rect& frame) {
  const std::uint32_t corner[] = {static_cast<std::uint32_t>(frame.x),
                                  static_cast<std::uint32_t>(frame.y)};
  xcb_configure_window(x.get(), window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, corner);
  x.sync();
}

// Changes of WM_NAME (a property nobody reads, but whose change every client that selects the
// window hears of) on the windows in turn, from a connection of its own.
class NameChanges {
 public:
  NameChanges(const std::string& display, std::vector<std::uint32_t> windows)
      : x_(display), windows_(std::move(windows)) {}

  // Makes `count` changes and waits until the server has handled them.
  void make(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      send();
      if (i % 4096 == 4095) {
        x_.sync();  // keeps what the server holds for this connection small
      }
    }
    x_.sync();
  }

 private:
  void send() {
    const char name = static_cast<char>('a' + made_ % 26);
    xcb_change_property(x_.get(), XCB_PROP_MODE_REPLACE, windows_[made_ % windows_.size()],
                        XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 1, &name);
    ++made_;
  }

  XClient x_;
  std::vector<std::uint32_t> windows_;
  std::size_t made_ = 0;
};

TEST(FaultsOnX11Busy, AMoveAfterABurstOfOtherClientsChangesShowsWithinATick) {
  BusyDesktop desktop(1000);
  ChildProcess follower(desktop.follower());
  ASSERT_EQ(follower.readLine(), "ready");
  ASSERT_EQ(follower.readLine(10s), expectedPlacementLine({200, 100, 500, 400}, screenArea));

  // Stopped, the follower reads nothing: the server keeps 300000 events (9 MB) for it, the
  // move of Settings last among them.
  follower.signal(SIGSTOP);
  NameChanges(desktop.session().display(), desktop.others()).make(300000);
  const Rect moved{40, 40, 500, 400};
  moveWindow(desktop.x(), desktop.settings(), moved);
  follower.signal(SIGCONT);
  const auto resumed = std::chrono::steady_clock::now();

  // A follower that took a short read for an empty server read one socket-full a tick and
  // showed the move seconds later.
  EXPECT_EQ(follower.readLine(5s), expectedPlacementLine(moved, screenArea));
  EXPECT_LT(std::chrono::steady_clock::now() - resumed, 1s);
  ASSERT_TRUE(follower.write("close\n"));
  EXPECT_EQ(follower.wait(), exitedWith(0));
  EXPECT_EQ(follower.readLinesUntilEnd(2s), std::vector<std::string>{});
  EXPECT_EQ(follower.standardError(), "");
}

TEST(FaultsOnX11Busy, AWindowIdFreedAndTakenAgainUnderUnchangedListsIsReadAsNew) {
  const struct {
    std::string name;
    std::chrono::milliseconds betweenDestroyAndCreate;
  } cases[] = {
      {"created again at once", 0ms},
      {"a tick between the destroy and the create", 500ms},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BusyDesktop desktop(0);
    XClient& x = desktop.x();
    // A second window of Settings, too narrow to be followed, keeps it running while the
    // first is gone.
    const xcb_window_t small = x.createWindow({700, 500, 200, 80});
    desktop.nameAsSettings(small);
    desktop.list({small});
    ChildProcess follower(desktop.follower());
    ASSERT_EQ(follower.readLine(), "ready");
    ASSERT_EQ(follower.readLine(10s), expectedPlacementLine({200, 100, 500, 400}, screenArea));

    // The same id, another place, size and class of window; the lists stay as they were.
    const xcb_window_t id = desktop.settings();
    xcb_destroy_window(x.get(), id);
    x.sync();
    std::this_thread::sleep_for(c.betweenDestroyAndCreate);
    const auto* screen = xcb_setup_roots_iterator(xcb_get_setup(x.get())).data;
    xcb_create_window(x.get(), XCB_COPY_FROM_PARENT, id, x.root(), 40, 40, 800, 300, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    desktop.nameAsSettings(id);
    xcb_map_window(x.get(), id);
    x.sync();
    const auto created = std::chrono::steady_clock::now();

    // Hidden while the window is gone, if a tick saw that; then the new place.
    const std::string expected = expectedPlacementLine({40, 40, 800, 300}, screenArea);
    std::vector<std::string> lines;
    ASSERT_TRUE(readUntil(follower, expected, lines, 5s));
    EXPECT_LT(std::chrono::steady_clock::now() - created, 1s);
    lines.pop_back();
    for (const auto& line : lines) {
      EXPECT_EQ(line, hiddenLine);
    }
    ASSERT_TRUE(follower.write("close\n"));
    EXPECT_EQ(follower.wait(), exitedWith(0));
    EXPECT_EQ(follower.standardError(), "");
  }
}

TEST(FaultsOnX11Busy, SettingsIsFoundAsTheOldestOfSeventyThousandListedClients) {
  BusyDesktop desktop(0);
  // Ids of windows that do not exist, after Settings in the client list and below it in the
  // stacking list.
  std::vector<std::uint32_t> gone(70000);
  for (std::size_t i = 0; i < gone.size(); ++i) {
    gone[i] = 0x3f00000 + static_cast<std::uint32_t>(i);
  }
  desktop.list(gone);
  const auto started = std::chrono::steady_clock::now();
  ChildProcess follower(desktop.follower());
  ASSERT_EQ(follower.readLine(), "ready");
  EXPECT_EQ(follower.readLine(20s), expectedPlacementLine({200, 100, 500, 400}, screenArea));
  // At once: the first look waits for no class but Settings' (a tick, and slack).
  EXPECT_LT(std::chrono::steady_clock::now() - started, 1s * reactionSlack);
  ASSERT_TRUE(follower.write("close\n"));
  EXPECT_EQ(follower.wait(10s), exitedWith(0));
  EXPECT_EQ(follower.standardError(), "");
}

// A window manager replaced or restarted lists nothing for a moment: its lists empty, or every
// root property it wrote gone until the next one announces itself. That says nothing of
// Settings, whose window stays: the follower keeps its last line and runs on. Once the window
// of Settings is gone too, Settings has quit.
TEST(FaultsOnX11Busy, AWindowManagerThatListsNothingForAWhileLeavesSettingsRunning) {
  const struct {
    std::string name;
    bool rootCleared;  // every root property gone, then a new window manager
    bool minimised;    // Settings' window unmapped first (the panel hidden)
    std::chrono::milliseconds gap;
  } cases[] = {
      {"lists empty for 0.4 s", false, false, 400ms},
      {"root properties gone for 0.7 s", true, false, 700ms},
      {"root properties gone for 0.7 s while minimised", true, true, 700ms},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BusyDesktop desktop(0);
    XClient& x = desktop.x();
    desktop.announceWindowManager();
    ChildProcess follower(desktop.follower());
    ASSERT_EQ(follower.readLine(), "ready");
    ASSERT_EQ(follower.readLine(10s), expectedPlacementLine({200, 100, 500, 400}, screenArea));
    if (c.minimised) {
      xcb_unmap_window(x.get(), desktop.settings());
      x.sync();
      ASSERT_EQ(follower.readLine(1s * reactionSlack), hiddenLine);
    }

    if (c.rootCleared) {
      for (const char* name : {"_NET_CLIENT_LIST", "_NET_CLIENT_LIST_STACKING",
                               "_NET_ACTIVE_WINDOW", "_NET_SUPPORTING_WM_CHECK"}) {
        x.deleteProperty(x.root(), name);
      }
    } else {
      for (const char* name : {"_NET_CLIENT_LIST", "_NET_CLIENT_LIST_STACKING"}) {
        x.setProperty32(x.root(), name, "WINDOW", {});
      }
    }
    // Longer than a tick, so that ticks fall in the gap.
    EXPECT_EQ(follower.readLine(c.gap), std::nullopt);
    if (c.rootCleared) {
      desktop.announceWindowManager();
    }
    desktop.list({});
    EXPECT_EQ(follower.readLine(1s), std::nullopt);
    ASSERT_TRUE(follower.running());

    // Settings quits: its window goes, and the lists name it no more.
    xcb_destroy_window(x.get(), desktop.settings());
    x.sync();
    for (const char* name : {"_NET_CLIENT_LIST", "_NET_CLIENT_LIST_STACKING"}) {
      x.setProperty32(x.root(), name, "WINDOW", {});
    }
    if (!c.minimised) {
      EXPECT_EQ(follower.readLine(1s * reactionSlack), hiddenLine);
    }
    EXPECT_EQ(follower.wait(1s * reactionSlack), exitedWith(0));
    EXPECT_EQ(follower.standardError(), "");
  }
}

}  // namespace
}  // namespace sf::test
