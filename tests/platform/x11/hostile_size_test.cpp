// Properties and lists far longer than any real desktop has, written by a hostile client: what
// decides is read whatever comes before it, up to the stated bounds.

#include <gtest/gtest.h>

#include <string>

#include "platform/x11/layers.h"
#include "platform/x11/properties/property_decoders.h"
#include "testing/desktop_session.h"

namespace sf::test {
namespace {

using platform::ProcessId;

class X11HostileSizes : public ::testing::Test {
 protected:
  XClient& x() { return s.client(); }
  platform::Desktop& desktop() { return s.desktop(); }

  // A mapped window of the Settings class with this pid, listed as the only client.
  xcb_window_t settingsWindow(std::uint32_t pid) {
    const xcb_window_t w = x().createWindow({10, 10, 400, 300});
    x().setProperty(w, "WM_CLASS", "STRING", 8, bytes("s\0com.apple.systempreferences\0"));
    x().setProperty32(w, "_NET_WM_PID", "CARDINAL", {pid});
    return w;
  }

  DesktopSession s{{.windowManager = false}};
};

TEST_F(X11HostileSizes, TheClassIsReadAfterAnInstanceOfUpToTheBound) {
  const std::string settings = "com.apple.systempreferences";
  const struct {
    std::size_t instanceBytes;
    bool counts;
  } cases[] = {
      {16 * 1024, true},
      {platform::x11::maxPropertyBytes - settings.size() - 2, true},  // the whole property
      {platform::x11::maxPropertyBytes, false},                       // the class beyond it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.instanceBytes);
    const xcb_window_t w = x().createWindow({0, 0, 100, 100});
    x().setProperty(w, "WM_CLASS", "STRING", 8,
                    std::string(c.instanceBytes, 'i') + '\0' + settings + '\0');
    x().setProperty32(w, "_NET_WM_PID", "CARDINAL", {4242});
    x().setProperty32(x().root(), "_NET_CLIENT_LIST", "WINDOW", {w});
    EXPECT_EQ(pidsOf(desktop().runningApplications(settingsClass)),
              c.counts ? std::vector<ProcessId>{4242} : std::vector<ProcessId>{});
    x().destroyWindow(w);
  }
}

TEST_F(X11HostileSizes, StateAndTypeAtomsCountAfterTwentyThousandOthers) {
  const xcb_atom_t unknown = x().atom("_EXAMPLE_UNKNOWN");
  const struct {
    std::string property;
    std::string atom;
    std::optional<std::int64_t> layer;  // nothing: left out of the list
  } cases[] = {
      {"_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", std::nullopt},
      {"_NET_WM_STATE", "_NET_WM_STATE_ABOVE", platform::x11::aboveLayer},
      {"_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DESKTOP", std::nullopt},
      {"_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DOCK", platform::x11::dockLayer},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.atom);
    const xcb_window_t w = settingsWindow(4242);
    std::vector<std::uint32_t> atoms(20000, unknown);
    atoms.push_back(x().atom(c.atom));
    x().setProperty32(w, c.property, "ATOM", atoms);
    x().setProperty32(x().root(), "_NET_CLIENT_LIST_STACKING", "WINDOW", {w});
    const Value list = desktop().windowList();
    ASSERT_TRUE(list.array());
    if (c.layer) {
      ASSERT_EQ(list.array()->size(), 1u);
      EXPECT_EQ(*list.array()->front().member(platform::windowLayerKey), Value(*c.layer));
    } else {
      EXPECT_TRUE(list.array()->empty());
    }
    x().destroyWindow(w);
  }
}

TEST_F(X11HostileSizes, ListsLongerThanTheBoundKeepTheFrontMostWindows) {
  const xcb_window_t settings = settingsWindow(4242);
  const xcb_window_t filler = x().createWindow({0, 0, 500, 500});
  x().setProperty32(filler, "_NET_WM_PID", "CARDINAL", {1});
  const std::vector<std::uint32_t> fillers(platform::x11::maxListedWindows + 4000, filler);

  // The client list keeps its start (the oldest clients) and the stacking list its end (the
  // top); a client on top is known from either.
  const struct {
    std::string name;
    bool firstClient;
    bool onTop;
    std::vector<std::int64_t> listed;  // owners in the whole window list, front to back
  } cases[] = {
      {"the oldest client, on top", true, true, {4242, 1}},
      {"the newest client, on top", false, true, {4242, 1}},
      {"the oldest client, at the bottom", true, false, {1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint32_t> clients = fillers;
    clients.insert(c.firstClient ? clients.begin() : clients.end(), settings);
    std::vector<std::uint32_t> stacking = fillers;
    stacking.insert(c.onTop ? stacking.end() : stacking.begin(), settings);
    x().setProperty32(x().root(), "_NET_CLIENT_LIST", "WINDOW", clients);
    x().setProperty32(x().root(), "_NET_CLIENT_LIST_STACKING", "WINDOW", stacking);
    EXPECT_EQ(pidsOf(desktop().runningApplications(settingsClass)), std::vector<ProcessId>{4242});
    // Each window once, at its top-most place: in what the follower's list holds (the windows
    // of the application asked about), and in the whole list.
    std::vector<std::int64_t> followed = c.listed;
    std::erase(followed, 1);
    EXPECT_EQ(ownerPids(desktop().windowList()), followed);
    EXPECT_EQ(ownerPids(desktop().describedWindowList()), c.listed);
  }
}

}  // namespace
}  // namespace sf::test
