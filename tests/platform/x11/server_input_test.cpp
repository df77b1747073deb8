// The X11 desktop reading what other clients wrote, well-formed or not, on a server without a
// window manager: the test writes the root's EWMH properties itself.

#include <gtest/gtest.h>

#include <functional>

#include "platform/x11/window_list.h"
#include "testing/desktop_session.h"

namespace sf::test {
namespace {

using platform::ProcessId;

// Checks what the desktop answers when window and root properties are missing, of the wrong type
// or format, or out of range. The tests mostly run a table: a row's properties are written through
// the session's own client, the events are given time to arrive, then the desktop is queried and
// its answer compared with the row. GoogleTest builds a new fixture for each test, so tests share
// no server. Rows of one table do share it, so a loop has to destroy its window or reset the
// root's properties before the next row.
class X11ServerInput : public ::testing::Test {
 protected:
  XClient& x() { return s.client(); }
  platform::Desktop& desktop() { return s.desktop(); }
  xcb_window_t root() { return x().root(); }

  // Both lists get the same windows because the queries read different ones: runningApplications()
  // goes by _NET_CLIENT_LIST and windowList() by _NET_CLIENT_LIST_STACKING. The order matters for
  // the second, which is bottom to top.
  void setClients(const std::vector<xcb_window_t>& bottomToTop) {
    x().setProperty32(root(), "_NET_CLIENT_LIST", "WINDOW", bottomToTop);
    x().setProperty32(root(), "_NET_CLIENT_LIST_STACKING", "WINDOW", bottomToTop);
  }

  // A window manager maintains the client lists, the active window and the work area itself, and
  // would overwrite what the tests put there.
  DesktopSession s{{.windowManager = false}};
};

Value bounds(double x, double y, double width, double height) {
  return Value::Dictionary{{"X", x}, {"Y", y}, {"Width", width}, {"Height", height}};
}

// Without a pid the owner key is absent, not present with a null value, so an unreadable pid must
// leave no trace in the entry.
Value entry(std::optional<std::int64_t> pid, std::int64_t layer, Value windowBounds) {
  Value::Dictionary d{{std::string(platform::windowLayerKey), layer},
                      {std::string(platform::windowBoundsKey), std::move(windowBounds)}};
  if (pid) {
    d.emplace(std::string(platform::windowOwnerPidKey), *pid);
  }
  return d;
}

TEST_F(X11ServerInput, WindowListEntriesTakeWhatIsWellFormedAndPassOnTheRest) {
  const Value plainBounds = bounds(100, 50, 300, 200);
  const struct {
    std::string name;
    std::function<void(XClient&, xcb_window_t)> set;
    std::optional<Value> entry;  // nothing: left out of the list
  } cases[] = {
      {"plain", [](XClient&, xcb_window_t) {}, entry(1234, 0, plainBounds)},
      {"frame extents",
       [](XClient& x, xcb_window_t w) {
         x.setProperty32(w, "_NET_FRAME_EXTENTS", "CARDINAL", {2, 3, 20, 5});
       },
       entry(1234, 0, bounds(98, 30, 305, 225))},
      {"two frame extents",
       [](XClient& x, xcb_window_t w) {
         x.setProperty32(w, "_NET_FRAME_EXTENTS", "CARDINAL", {2, 3});
       },
       entry(1234, 0, plainBounds)},
      {"absurd frame extents",
       [](XClient& x, xcb_window_t w) {
         x.setProperty32(w, "_NET_FRAME_EXTENTS", "CARDINAL", {0xffffffff, 0, 0, 0});
       },
       entry(1234, 0, plainBounds)},
      {"pid as text",
       [](XClient& x, xcb_window_t w) { x.setProperty(w, "_NET_WM_PID", "STRING", 8, "1234"); },
       entry(std::nullopt, 0, plainBounds)},
      {"pid of 16 bits",
       [](XClient& x, xcb_window_t w) {
         x.setProperty(w, "_NET_WM_PID", "CARDINAL", 16, bytes("\x01\x02\x03\x04"));
       },
       entry(std::nullopt, 0, plainBounds)},
      {"pid out of range, passed on",
       [](XClient& x, xcb_window_t w) {
         x.setProperty32(w, "_NET_WM_PID", "CARDINAL", {0xffffffff});
       },
       entry(0xffffffff, 0, plainBounds)},
      {"no pid", [](XClient& x, xcb_window_t w) { x.deleteProperty(w, "_NET_WM_PID"); },
       entry(std::nullopt, 0, plainBounds)},
      {"unknown type before dock",
       [](XClient& x, xcb_window_t w) {
         x.setProperty32(w, "_NET_WM_WINDOW_TYPE", "ATOM",
                         {x.atom("_EXAMPLE_WINDOW_TYPE"), x.atom("_NET_WM_WINDOW_TYPE_DOCK")});
       },
       entry(1234, platform::x11::dockLayer, plainBounds)},
      {"type of the wrong property type",
       [](XClient& x, xcb_window_t w) {
         x.setProperty32(w, "_NET_WM_WINDOW_TYPE", "CARDINAL",
                         {x.atom("_NET_WM_WINDOW_TYPE_DOCK")});
       },
       entry(1234, 0, plainBounds)},
      {"above",
       [](XClient& x, xcb_window_t w) {
         x.setProperty32(w, "_NET_WM_STATE", "ATOM", {x.atom("_NET_WM_STATE_ABOVE")});
       },
       entry(1234, platform::x11::aboveLayer, plainBounds)},
      {"desktop",
       [](XClient& x, xcb_window_t w) {
         x.setProperty32(w, "_NET_WM_WINDOW_TYPE", "ATOM", {x.atom("_NET_WM_WINDOW_TYPE_DESKTOP")});
       },
       std::nullopt},
      {"hidden",
       [](XClient& x, xcb_window_t w) {
         x.setProperty32(w, "_NET_WM_STATE", "ATOM",
                         {x.atom("_NET_WM_STATE_ABOVE"), x.atom("_NET_WM_STATE_HIDDEN")});
       },
       std::nullopt},
      {"unmapped",
       [](XClient& x, xcb_window_t w) {
         xcb_unmap_window(x.get(), w);
         x.sync();
       },
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const xcb_window_t window = x().createWindow({100, 50, 300, 200});
    x().setProperty32(window, "_NET_WM_PID", "CARDINAL", {1234});
    c.set(x(), window);
    setClients({window});
    const Value list = desktop().windowList();
    EXPECT_EQ(list, c.entry ? Value(Value::Array{*c.entry}) : Value(Value::Array{}));
    x().destroyWindow(window);
  }
}

TEST_F(X11ServerInput, WindowListSkipsWindowsThatAreGoneAndReadsOnlyAListOfWindows) {
  const xcb_window_t bottom = x().createWindow({0, 0, 100, 100});
  const xcb_window_t gone = x().createWindow({0, 0, 100, 100});
  const xcb_window_t top = x().createWindow({10, 10, 100, 100});
  x().setProperty32(bottom, "_NET_WM_PID", "CARDINAL", {1});
  x().setProperty32(top, "_NET_WM_PID", "CARDINAL", {2});
  setClients({bottom, gone, top, 0});
  x().destroyWindow(gone);
  EXPECT_EQ(ownerPids(desktop().windowList()), (std::vector<std::int64_t>{2, 1}));

  x().setProperty32(root(), "_NET_CLIENT_LIST_STACKING", "CARDINAL", {bottom, top});
  EXPECT_EQ(desktop().windowList(), Value(Value::Array{}));
  x().deleteProperty(root(), "_NET_CLIENT_LIST_STACKING");
  EXPECT_EQ(desktop().windowList(), Value(Value::Array{}));
}

TEST_F(X11ServerInput, ApplicationsNeedTheExactClassAndAUsablePid) {
  const struct {
    std::string name;
    std::string wmClass;
    std::string wmClassType;
    std::vector<std::uint32_t> pid;
    bool counts;
  } cases[] = {
      {"instance and class", bytes("x\0com.apple.systempreferences\0"), "STRING", {4242}, true},
      {"class without its NUL", bytes("x\0com.apple.systempreferences"), "STRING", {4242}, true},
      {"a third string", bytes("x\0com.apple.systempreferences\0y\0"), "STRING", {4242}, true},
      {"only the instance", bytes("com.apple.systempreferences\0other\0"), "STRING", {4242}, false},
      {"one string without NUL", "com.apple.systempreferences", "STRING", {4242}, false},
      {"empty", "", "STRING", {4242}, false},
      {"not a STRING", bytes("x\0com.apple.systempreferences\0"), "UTF8_STRING", {4242}, false},
      {"pid 0", bytes("x\0com.apple.systempreferences\0"), "STRING", {0}, false},
      {"pid beyond range",
       bytes("x\0com.apple.systempreferences\0"),
       "STRING",
       {0x80000000},
       false},
      {"no pid", bytes("x\0com.apple.systempreferences\0"), "STRING", {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const xcb_window_t window = x().createWindow({0, 0, 100, 100});
    x().setProperty(window, "WM_CLASS", c.wmClassType, 8, c.wmClass);
    if (!c.pid.empty()) {
      x().setProperty32(window, "_NET_WM_PID", "CARDINAL", c.pid);
    }
    setClients({window});
    EXPECT_EQ(pidsOf(desktop().runningApplications(settingsClass)),
              c.counts ? std::vector<ProcessId>{4242} : std::vector<ProcessId>{});
    x().destroyWindow(window);
  }

  // Listed clients that are gone, or not windows at all, are passed over.
  x().setProperty32(root(), "_NET_CLIENT_LIST", "WINDOW", {0, 0x7fffffff});
  EXPECT_TRUE(desktop().runningApplications(settingsClass).empty());
  x().setProperty32(root(), "_NET_CLIENT_LIST", "CARDINAL", {root()});
  EXPECT_TRUE(desktop().runningApplications(settingsClass).empty());
}

TEST_F(X11ServerInput, FrontmostNeedsAnActiveWindowWithAPid) {
  const xcb_window_t withPid = x().createWindow({0, 0, 100, 100});
  x().setProperty32(withPid, "_NET_WM_PID", "CARDINAL", {4242});
  const xcb_window_t withoutPid = x().createWindow({0, 0, 100, 100});
  const xcb_window_t gone = x().createWindow({0, 0, 100, 100});
  x().destroyWindow(gone);

  const struct {
    std::string name;
    std::string type;
    std::vector<std::uint32_t> active;  // empty: property removed
    std::optional<ProcessId> frontmost;
  } cases[] = {
      {"with pid", "WINDOW", {withPid}, 4242},
      {"missing", "WINDOW", {}, std::nullopt},
      {"none", "WINDOW", {XCB_NONE}, std::nullopt},
      {"without pid", "WINDOW", {withoutPid}, std::nullopt},
      {"gone", "WINDOW", {gone}, std::nullopt},
      {"not a window", "CARDINAL", {withPid}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.active.empty()) {
      x().deleteProperty(root(), "_NET_ACTIVE_WINDOW");
    } else {
      x().setProperty32(root(), "_NET_ACTIVE_WINDOW", c.type, c.active);
    }
    EXPECT_EQ(desktop().frontmostApplication(), c.frontmost);
  }
}

TEST_F(X11ServerInput, VisibleFrameIsTheCurrentWorkAreaWhenItIsUsable) {
  const Rect frame{0, 0, 960, 600};
  const struct {
    std::string name;
    std::vector<std::uint32_t> workArea;  // empty: no property
    std::vector<std::uint32_t> currentDesktop;
    Rect visible;
  } cases[] = {
      {"no work area", {}, {}, frame},
      {"desktop 0 when none is current", {0, 25, 960, 575}, {}, {0, 0, 960, 575}},
      {"second desktop", {0, 25, 960, 575, 40, 0, 920, 560}, {1}, {40, 40, 920, 560}},
      {"current desktop without an area", {0, 25, 960, 575}, {5}, frame},
      {"three values", {0, 25, 960}, {0}, frame},
      {"outside the screen", {2000, 2000, 10, 10}, {0}, frame},
      {"reaching beyond the screen", {100, 0, 5000, 5000}, {0}, {100, 0, 860, 600}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    x().deleteProperty(root(), "_NET_WORKAREA");
    x().deleteProperty(root(), "_NET_CURRENT_DESKTOP");
    if (!c.workArea.empty()) {
      x().setProperty32(root(), "_NET_WORKAREA", "CARDINAL", c.workArea);
    }
    if (!c.currentDesktop.empty()) {
      x().setProperty32(root(), "_NET_CURRENT_DESKTOP", "CARDINAL", c.currentDesktop);
    }
    const auto screens = desktop().screens();
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_EQ(screens[0].frame, frame);
    EXPECT_EQ(screens[0].visibleFrame, c.visible);
  }
}

}  // namespace
}  // namespace sf::test
