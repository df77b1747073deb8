// The X11 desktop's model against what the server says: after scripted and random changes it
// holds what a fresh read gives, window for window, and while nothing changes it asks the
// server nothing.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "fresh_answers.h"
#include "platform/x11/applications.h"
#include "platform/x11/desktop_model.h"
#include "platform/x11/model/first_read.h"
#include "platform/x11/model/safety_net.h"
#include "platform/x11/read_counter.h"
#include "platform/x11/round_trip_counter.h"
#include "platform/x11/screens.h"
#include "platform/x11/window_list.h"
#include "testing/desktop_session.h"

namespace sf::test {

using namespace std::chrono_literals;
namespace {

namespace x11 = platform::x11;
using Clock = std::chrono::steady_clock;

// Everything the model holds, for comparing two models.
struct ModelState {
  std::vector<xcb_window_t> clientList;
  std::vector<xcb_window_t> stackingList;
  std::optional<xcb_window_t> activeWindow;
  std::optional<std::uint32_t> currentDesktop;
  std::vector<std::uint32_t> workAreas;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> rootSize;
  std::vector<Rect> monitors;
  std::map<xcb_window_t, std::pair<x11::ClientWindow, std::optional<x11::RootGeometry>>> windows;

  friend bool operator==(const ModelState&, const ModelState&) = default;
};

ModelState stateOf(const x11::DesktopModel& model) {
  ModelState s{
      model.clientList(), model.stackingList(), model.activeWindow(), model.currentDesktop(),
      model.workAreas(),  model.rootSize(),     model.monitors(),     {}};
  for (const xcb_window_t w : knownClients(model)) {
    s.windows.emplace(w, std::make_pair(*model.client(w), model.rootGeometry(w)));
  }
  return s;
}

std::string describe(const ModelState& s) {
  std::ostringstream out;
  out << "clients " << s.clientList.size() << ", stacking";
  for (const auto w : s.stackingList) {
    out << " " << w;
  }
  out << ", active " << (s.activeWindow ? std::to_string(*s.activeWindow) : "-") << ", desktop "
      << s.currentDesktop.value_or(999) << ", work areas " << s.workAreas.size() << ", monitors "
      << s.monitors.size() << "\n";
  for (const auto& [w, state] : s.windows) {
    const auto& [c, g] = state;
    out << "  " << w << " class " << c.className.value_or("-") << " pid "
        << (c.pid ? std::to_string(*c.pid) : "-") << " layer "
        << (c.typeLayer ? std::to_string(*c.typeLayer) : "desktop") << (c.hidden ? " hidden" : "")
        << (c.above ? " above" : "") << " extents " << c.extents[0] << "," << c.extents[1] << ","
        << c.extents[2] << "," << c.extents[3];
    if (g) {
      out << " at " << g->x << "," << g->y << " " << g->width << "x" << g->height << " border "
          << g->border << (g->viewable ? " viewable" : " not viewable");
    } else {
      out << " nowhere";
    }
    out << "\n";
  }
  return out.str();
}

// A model on a connection of its own.
struct Model {
  explicit Model(Clock::time_point now = Clock::now())
      : connection(x11::Connection::open(std::getenv("DISPLAY"))) {
    if (!connection->usable() || !model.start(*connection, now)) {
      throw std::runtime_error("the model could not read the desktop");
    }
  }
  std::unique_ptr<x11::Connection> connection;
  x11::DesktopModel model;
};

// The followed model, brought up to date as a tick would, equals a fresh read of the server.
// The window manager reacts to a change at a moment of its own, so the two are compared until
// they agree or the bound (far above openbox's reaction, seconds on a loaded machine) passes.
// The followed model's clock stands still, so no safety net reads for it.
// `afterUpdate` runs after each of the followed model's updates.
void expectSameAsFreshRead(Model& followed, Clock::time_point frozen, const std::string& step,
                           const std::function<void()>& afterUpdate = {}) {
  SCOPED_TRACE(step);
  ModelState fresh;
  ModelState kept;
  bool sameAnswers = false;
  const bool same = waitUntil([&] {
    if (!followed.model.update(frozen)) {
      return false;
    }
    if (afterUpdate) {
      afterUpdate();
    }
    Model now;
    kept = stateOf(followed.model);
    fresh = stateOf(now.model);
    // The answers the follower gets are the fresh read's too.
    sameAnswers = freshWindowList(followed.model) == freshWindowList(now.model) &&
                  pidsOf(freshRunningApplications(followed.model, settingsClass)) ==
                      pidsOf(freshRunningApplications(now.model, settingsClass)) &&
                  x11::frontmostApplication(followed.model) == x11::frontmostApplication(now.model);
    return kept == fresh;
  });
  EXPECT_TRUE(same) << "kept:\n" << describe(kept) << "fresh:\n" << describe(fresh);
  EXPECT_TRUE(sameAnswers);
  EXPECT_FALSE(fresh.windows.empty());
}

TEST(X11DesktopModel, EqualsAFreshReadAfterEveryKindOfChange) {
  DesktopSession s({.width = 1920});
  XClient& x = s.client();
  const auto settings = s.open({"--geometry", "500x400+100+100"});
  const auto other = s.open({"--class", "org.example.Other", "--count", "2"});
  const auto pidLess = s.open({"--pid-less", "--geometry", "300x200+600+50"});
  s.activate(settings.window());
  const auto frozen = Clock::now();
  Model followed(frozen);
  std::optional<AppWindows> dock;
  xcb_window_t created = XCB_NONE;

  const struct {
    std::string name;
    std::function<void()> change;
  } steps[] = {
      {"created",
       [&] {
         created = x.createWindow({50, 60, 320, 240});
       }},
      {"destroyed", [&] { x.destroyWindow(created); }},
      {"moved", [&] { x.moveFrame(settings.window(), 300, 150); }},
      {"resized",
       [&] {
         x.moveResizeFrame(other.windows[0], {20, 30, 640, 480});
       }},
      {"iconified", [&] { x.minimise(settings.window()); }},
      {"restored and raised", [&] { x.activate(settings.window()); }},
      {"restacked", [&] { x.activate(other.windows[1]); }},
      {"class rewritten",
       [&] {
         x.setProperty(other.windows[0], "WM_CLASS", "STRING", 8,
                       bytes("x\0com.apple.systempreferences\0"));
       }},
      {"pid rewritten", [&] { x.setProperty32(pidLess.window(), "_NET_WM_PID", "CARDINAL", {7}); }},
      {"state rewritten",
       [&] {
         x.setProperty32(other.windows[1], "_NET_WM_STATE", "ATOM",
                         {x.atom("_NET_WM_STATE_HIDDEN")});
       }},
      {"type rewritten",
       [&] {
         x.setProperty32(pidLess.window(), "_NET_WM_WINDOW_TYPE", "ATOM",
                         {x.atom("_NET_WM_WINDOW_TYPE_DOCK")});
       }},
      {"reparented into another client",
       [&] {
         xcb_reparent_window(x.get(), other.windows[1], pidLess.window(), 10, 10);
         x.sync();
       }},
      {"monitors changed",
       [&] {
         s.setMonitors(
             {{"*L", "960/254x600/159+0+0", "screen"}, {"R", "960/254x600/159+960+0", "none"}});
       }},
      {"monitor removed",
       [&] {
         s.session().run({"xrandr", "--delmonitor", "R"});
       }},
      {"work area changed",
       [&] {
         dock = s.open({"--type", "dock", "--geometry", "1920x40+0+0", "--strut-top", "40"});
       }},
      {"work area back", [&] { dock->process->signal(SIGKILL); }},
      {"client closed", [&] { x.close(settings.window()); }},
  };
  for (const auto& step : steps) {
    step.change();
    expectSameAsFreshRead(followed, frozen, step.name);
  }
}

// What the desktop keeps between queries (the window list, the applications) is, after every
// update, what building it again from the model gives: while windows move (entries made again
// in place, or in a copy while a reader still holds the list given out before) and after
// changes of every other kind (built again whole).
TEST(X11DesktopModel, KeptAnswersEqualFreshOnesAfterEveryUpdate) {
  DesktopSession s;
  XClient& x = s.client();
  const auto settings = s.open({"--geometry", "500x400+100+100"});
  const auto other = s.open({"--class", "org.example.Other", "--count", "2"});
  s.activate(settings.window());
  const auto frozen = Clock::now();
  Model followed(frozen);
  x11::WindowListCache windowList;
  x11::RunningApplicationsCache applications;
  Value held;  // the list a reader holds on to, every other update
  int updates = 0;
  int mismatches = 0;
  const auto compare = [&] {
    const Value kept = windowList.windowList(followed.model);
    held = ++updates % 2 == 0 ? kept : Value();
    const auto keptPids = pidsOf(applications.runningApplications(followed.model, settingsClass));
    if (kept != freshWindowList(followed.model) ||
        keptPids != pidsOf(freshRunningApplications(followed.model, settingsClass))) {
      ++mismatches;
    }
  };
  const struct {
    std::string name;
    std::function<void()> change;
  } steps[] = {
      {"moved", [&] { x.moveFrame(settings.window(), 300, 150); }},
      {"moved again", [&] { x.moveFrame(settings.window(), 340, 150); }},
      {"another moved", [&] { x.moveFrame(other.windows[0], 20, 30); }},
      {"resized",
       [&] {
         x.moveResizeFrame(other.windows[1], {20, 30, 640, 480});
       }},
      {"iconified", [&] { x.minimise(settings.window()); }},
      {"restored and raised", [&] { x.activate(settings.window()); }},
      {"moved once more", [&] { x.moveFrame(settings.window(), 100, 120); }},
      {"class rewritten",
       [&] {
         x.setProperty(other.windows[0], "WM_CLASS", "STRING", 8,
                       bytes("x\0com.apple.systempreferences\0"));
       }},
      {"monitors changed",
       [&] {
         s.setMonitors({{"*L", "480/127x600/159+0+0", "screen"}});
       }},
      {"client closed", [&] { x.close(settings.window()); }},
  };
  for (const auto& step : steps) {
    step.change();
    expectSameAsFreshRead(followed, frozen, step.name, compare);
    EXPECT_EQ(mismatches, 0) << step.name;
  }
}

TEST(X11DesktopModel, EqualsAFreshReadWhileClientsAreKilledAtRandom) {
  DesktopSession s;
  std::vector<AppWindows> apps;
  apps.push_back(s.open({"--geometry", "500x400+100+100"}));
  for (int i = 0; i < 5; ++i) {
    apps.push_back(s.open({"--class", "org.example.Other", "--count", "3"}));
  }
  const auto frozen = Clock::now();
  Model followed(frozen);
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  for (int round = 0; round < 30; ++round) {
    auto& app = apps[random() % apps.size()];
    switch (random() % 4) {
      case 0:
        // Killed: its windows vanish without the window manager's say. Ended before the next
        // one opens, which may be given the same window ids.
        app.end();
        app = s.open({"--class", "org.example.Other", "--count", std::to_string(1 + random() % 3)});
        break;
      case 1:
        s.client().activate(app.window());
        break;
      case 2:
        s.client().moveFrame(app.window(), static_cast<int>(random() % 600),
                             static_cast<int>(random() % 400));
        break;
      default:
        s.client().minimise(app.window());
        break;
    }
    // The follower ticks while the clients come and go; no look waits for them to settle.
    if (!followed.model.update(frozen)) {
      FAIL() << "the model lost its connection";
    }
  }
  expectSameAsFreshRead(followed, frozen, "after the kills");
}

// One tick of the follower's questions.
std::size_t askAsATick(const x11::DesktopModel& model) {
  (void)freshRunningApplications(model, settingsClass);
  (void)x11::frontmostApplication(model);
  const Value list = freshWindowList(model);
  (void)x11::screens(model);
  (void)x11::screens(model);
  return list.array() ? list.array()->size() : 0;
}

// Ten updates 50 ms apart: half a second in which the desktop asked for nothing new.
constexpr int settledAfterQuietUpdates = 10;

// Updates the model, its clock standing still at `now`, until the desktop has settled. Until
// the window manager is done with what it was doing (openbox goes on restacking and rewriting
// properties for a while after an activation), a tick may have things to read. The desktop
// counts as settled after a stretch of updates that needed no request, longer than the gaps
// between the window manager's late changes; one quiet update is not enough.
bool settled(x11::DesktopModel& model, Clock::time_point now) {
  int quietUpdates = 0;
  return waitUntil([&] {
    const auto before = x11::x11BytesSent();
    if (!model.update(now)) {
      return false;
    }
    quietUpdates = x11::x11BytesSent() == before ? quietUpdates + 1 : 0;
    letEventsArrive();
    return quietUpdates >= settledAfterQuietUpdates;
  });
}

TEST(X11DesktopModel, AQuietTickSendsNoRequestWhateverTheNumberOfWindows) {
  const struct {
    bool windowManager;
    int others;
  } cases[] = {
      {true, 0},
      // Without a window manager, which would take long to manage so many: the test lists
      // the windows itself.
      {false, 1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.others) + " other windows");
    DesktopSession s({.windowManager = c.windowManager});
    const auto settings = s.open();
    if (c.windowManager) {
      s.activate(settings.window());
    }
    std::optional<AppWindows> crowd;
    if (c.others > 0) {
      crowd = s.open({"--class", "org.example.Many", "--count", std::to_string(c.others)});
    }
    if (!c.windowManager) {
      std::vector<std::uint32_t> listed(crowd->windows.begin(), crowd->windows.end());
      listed.push_back(settings.window());
      s.client().setProperty32(s.client().root(), "_NET_CLIENT_LIST", "WINDOW", listed);
      s.client().setProperty32(s.client().root(), "_NET_CLIENT_LIST_STACKING", "WINDOW", listed);
      s.client().setProperty32(s.client().root(), "_NET_ACTIVE_WINDOW", "WINDOW",
                               {settings.window()});
    }
    const auto frozen = Clock::now();
    Model m(frozen);
    EXPECT_TRUE(m.model.firstReadDone());
    ASSERT_TRUE(settled(m.model, frozen));
    EXPECT_EQ(askAsATick(m.model), static_cast<std::size_t>(1 + c.others));

    const auto roundTrips = x11::x11RoundTrips();
    const auto bytes = x11::x11BytesSent();
    for (int tick = 0; tick < 10; ++tick) {
      letEventsArrive();
      ASSERT_TRUE(m.model.update(frozen));
      EXPECT_EQ(askAsATick(m.model), static_cast<std::size_t>(1 + c.others));
    }
    EXPECT_EQ(x11::x11RoundTrips(), roundTrips);
    EXPECT_EQ(x11::x11BytesSent(), bytes);

    // The safety net: once its interval is over, a tick reads the desktop again.
    m.model.follow(settingsClass);
    ASSERT_TRUE(m.model.update(frozen + x11::safetyNetInterval));
    EXPECT_GT(x11::x11RoundTrips(), roundTrips);
    EXPECT_EQ(stateOf(m.model), stateOf(Model().model));
  }
}

// Ids that the lists name but that are no windows cost one failed read each, not one at every
// later read of the lists: neither the safety net's read of unchanged lists nor a change of the
// active window reads them again. Settings' window stays followed either way.
TEST(X11DesktopModel, ListedIdsThatAreNoWindowsAreNotReadAgainWithTheLists) {
  DesktopSession s({.windowManager = false});
  const auto settings = s.open();
  std::vector<std::uint32_t> listed(20000);
  for (std::size_t i = 0; i < listed.size(); ++i) {
    listed[i] = 0x3f00000 + static_cast<std::uint32_t>(i);  // no client has these ids
  }
  listed.push_back(settings.window());
  XClient& x = s.client();
  x.setProperty32(x.root(), "_NET_CLIENT_LIST", "WINDOW", listed);
  x.setProperty32(x.root(), "_NET_CLIENT_LIST_STACKING", "WINDOW", listed);
  x.setProperty32(x.root(), "_NET_ACTIVE_WINDOW", "WINDOW", {settings.window()});
  const auto start = Clock::now();
  Model m(start);
  m.model.follow(settingsClass);
  ASSERT_TRUE(settled(m.model, start));

  // Reading 20000 windows again asks for 800 KB; the root and Settings' window, a few hundred
  // bytes.
  constexpr std::uint64_t fewRequests = 16 * 1024;
  const struct {
    std::string name;
    std::function<Clock::time_point()> change;
  } cases[] = {
      {"the safety net", [&] { return start + x11::safetyNetInterval; }},
      {"another active window",
       [&] {
         x.setProperty32(x.root(), "_NET_ACTIVE_WINDOW", "WINDOW", {XCB_NONE});
         letEventsArrive();
         return start + x11::safetyNetInterval;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto bytes = x11::x11BytesSent();
    ASSERT_TRUE(settled(m.model, c.change()));
    EXPECT_LT(x11::x11BytesSent() - bytes, fewRequests);
    EXPECT_EQ(pidsOf(freshRunningApplications(m.model, settingsClass)),
              pidsOf(freshRunningApplications(Model().model, settingsClass)));
  }
}

// On updates that come as ticks do, the safety net's read is sent by the update it falls due
// at, without a wait, and taken by the next, before that one reads any event: a window moved
// in between ends where it was moved to, not where the read found it.
TEST(X11DesktopModel, ATickingSafetyNetIsSentByOneUpdateAndTakenByTheNext) {
  DesktopSession s;
  const auto settings = s.open();
  s.activate(settings.window());
  const auto start = Clock::now();
  Model m(start);
  m.model.follow(settingsClass);
  ASSERT_TRUE(settled(m.model, start));

  // Ticks up to the one the safety net falls due at: none of them asks anything.
  const auto tick = 300ms;
  auto now = start;
  const auto roundTrips = x11::x11RoundTrips();
  auto bytes = x11::x11BytesSent();
  while (now + tick < start + x11::safetyNetInterval) {
    now += tick;
    ASSERT_TRUE(m.model.update(now));
  }
  EXPECT_EQ(x11::x11BytesSent(), bytes);
  // The tick it falls due at sends its read and waits for nothing.
  now += tick;
  ASSERT_TRUE(m.model.update(now));
  EXPECT_GT(x11::x11BytesSent(), bytes);
  EXPECT_EQ(x11::x11RoundTrips(), roundTrips);
  bytes = x11::x11BytesSent();

  s.client().moveFrame(settings.window(), 333, 222);
  letEventsArrive();
  // The next takes the replies.
  now += tick;
  ASSERT_TRUE(m.model.update(now));
  EXPECT_EQ(x11::x11RoundTrips(), roundTrips + 1);
  expectSameAsFreshRead(m, now, "moved between the read's request and its replies");
}

// Windows made and listed by the test on a desktop without a window manager, unmapped unless
// asked (the server maps thousands of overlapping windows slowly), each with a class and a pid.
class ListedWindows {
 public:
  explicit ListedWindows(XClient& x) : x_(x) {}

  xcb_window_t add(const std::string& className, std::uint32_t pid, const Rect& at, bool mapped) {
    const auto* screen = xcb_setup_roots_iterator(xcb_get_setup(x_.get())).data;
    const xcb_window_t w = xcb_generate_id(x_.get());
    xcb_create_window(x_.get(), XCB_COPY_FROM_PARENT, w, x_.root(), static_cast<std::int16_t>(at.x),
                      static_cast<std::int16_t>(at.y), static_cast<std::uint16_t>(at.width),
                      static_cast<std::uint16_t>(at.height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, 0, nullptr);
    std::string wmClass{"x\0", 2};
    wmClass += className;
    wmClass += '\0';
    xcb_change_property(x_.get(), XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(wmClass.size()), wmClass.data());
    xcb_change_property(x_.get(), XCB_PROP_MODE_REPLACE, w, x_.atom("_NET_WM_PID"),
                        XCB_ATOM_CARDINAL, 32, 1, &pid);
    if (mapped) {
      xcb_map_window(x_.get(), w);
    }
    windows.push_back(w);
    return w;
  }

  // The lists name the windows in the order added, the last on top, and `active` as active.
  void list(xcb_window_t active) {
    x_.sync();
    x_.setProperty32(x_.root(), "_NET_CLIENT_LIST", "WINDOW", windows);
    x_.setProperty32(x_.root(), "_NET_CLIENT_LIST_STACKING", "WINDOW", windows);
    x_.setProperty32(x_.root(), "_NET_ACTIVE_WINDOW", "WINDOW", {active});
  }

  std::vector<std::uint32_t> windows;

 private:
  XClient& x_;
};

// Destroys windows from a connection of its own while the test reads the desktop, a few at a
// time so that some go before their read, some while it is outstanding and some after.
class Destroyer {
 public:
  Destroyer(const std::string& display, std::vector<xcb_window_t> windows)
      : thread_([display, windows = std::move(windows)] {
          xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
          for (std::size_t i = 0; i < windows.size(); ++i) {
            xcb_destroy_window(c, windows[i]);
            if (i % 8 == 7) {
              xcb_flush(c);
              std::this_thread::sleep_for(200us);
            }
          }
          free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
          xcb_disconnect(c);
        }) {}
  ~Destroyer() { thread_.join(); }
  Destroyer(const Destroyer&) = delete;
  Destroyer& operator=(const Destroyer&) = delete;

 private:
  std::thread thread_;
};

// Every third of the windows.
std::vector<xcb_window_t> everyThird(const std::vector<std::uint32_t>& windows) {
  std::vector<xcb_window_t> chosen;
  for (std::size_t i = 0; i < windows.size(); i += 3) {
    chosen.push_back(windows[i]);
  }
  return chosen;
}

TEST(X11DesktopModel, EqualsAFreshReadWhenWindowsGoWhileTheirReadsAreOutstanding) {
  DesktopSession s({.windowManager = false});
  ListedWindows listed(s.client());
  // Enough for the first read to keep many batches outstanding.
  for (int i = 0; i < 3000; ++i) {
    listed.add("org.example.Many", 7000 + static_cast<std::uint32_t>(i % 40),
               {static_cast<double>(i % 400), static_cast<double>(i % 300), 200, 100}, i < 50);
  }
  listed.list(listed.windows.back());
  const auto frozen = Clock::now();
  std::optional<Model> followed;
  {
    const Destroyer destroyer(s.session().display(), everyThird(listed.windows));
    followed.emplace(frozen);
  }
  expectSameAsFreshRead(*followed, frozen, "after the windows went");
}

// The entries of a window list owned by a process, front to back.
Value::Array entriesOwnedBy(const Value& windowList, std::uint32_t pid) {
  Value::Array owned;
  const auto pids = ownerPids(windowList);
  for (std::size_t i = 0; i < pids.size(); ++i) {
    if (pids[i] == pid) {
      owned.push_back((*windowList.array())[i]);
    }
  }
  return owned;
}

TEST(X11DesktopModel, ACrowdedFirstReadAnswersForTheFollowedApplicationFirstThenReadsTheRest) {
  DesktopSession s({.windowManager = false});
  XClient& x = s.client();
  ListedWindows listed(x);
  const auto crowd = static_cast<int>(x11::crowdedDesktop) + 300;
  for (int i = 0; i < crowd; ++i) {
    listed.add("org.example.Other", 9000 + static_cast<std::uint32_t>(i % 40),
               {static_cast<double>(i % 400), static_cast<double>(i % 300), 200, 100}, false);
  }
  // Settings' process (this one, so that it counts as running) also owns a window of another
  // class; the active window is someone else's.
  const auto settingsPid = static_cast<std::uint32_t>(::getpid());
  const xcb_window_t helper =
      listed.add("org.example.Helper", settingsPid, {700, 50, 320, 150}, true);
  const xcb_window_t active = listed.add("org.example.Other", 4242, {20, 300, 400, 200}, true);
  const xcb_window_t settings = listed.add(settingsClass, settingsPid, {100, 100, 500, 400}, true);
  listed.list(active);

  auto now = Clock::now();
  const auto connection = x11::Connection::open(std::getenv("DISPLAY"));
  ASSERT_TRUE(connection->usable());
  x11::DesktopModel model;
  model.follow(settingsClass);
  const auto slicedBefore = x11::x11Reads(x11::ReadKind::window, x11::ReadReason::slice);
  ASSERT_TRUE(model.start(*connection, now, x11::DesktopModel::FirstRead::followedFirst));
  EXPECT_FALSE(model.firstReadDone());

  // At once: what the follower asks about Settings and the frontmost application, as a whole
  // read answers it, from the windows of Settings' process and the active one alone.
  {
    Model whole;
    EXPECT_EQ(pidsOf(freshRunningApplications(model, settingsClass)),
              pidsOf(freshRunningApplications(whole.model, settingsClass)));
    EXPECT_EQ(x11::frontmostApplication(model), x11::frontmostApplication(whole.model));
    const auto owned = entriesOwnedBy(freshWindowList(model), settingsPid);
    EXPECT_EQ(owned.size(), 2u);
    EXPECT_EQ(owned, entriesOwnedBy(freshWindowList(whole.model), settingsPid));
    std::vector<xcb_window_t> known{helper, active, settings};
    std::sort(known.begin(), known.end());
    EXPECT_EQ(knownClients(model), known);
  }

  // The rest comes slice by slice while windows go and Settings moves; every update answers.
  std::vector<xcb_window_t> going = everyThird(listed.windows);
  std::erase_if(going, [&](xcb_window_t w) { return w == helper || w == active || w == settings; });
  {
    const Destroyer destroyer(s.session().display(), going);
    const std::uint32_t corner[] = {300, 150};
    xcb_configure_window(x.get(), settings, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, corner);
    x.sync();
    letEventsArrive();
    for (int slice = 0; slice < 20; ++slice) {
      now += x11::slicePeriod;
      ASSERT_TRUE(model.update(now));
      const auto geometry = model.rootGeometry(settings);
      ASSERT_TRUE(geometry);
      EXPECT_EQ(geometry->x, 300);
    }
  }
  ModelState fresh;
  ModelState kept;
  const bool same = waitUntil(
      [&] {
        now += x11::slicePeriod;
        if (!model.update(now)) {
          return false;
        }
        kept = stateOf(model);
        fresh = stateOf(Model().model);
        return kept == fresh;
      },
      60s);
  EXPECT_TRUE(same) << "kept " << kept.windows.size() << " windows, a fresh read "
                    << fresh.windows.size();
  EXPECT_EQ(fresh.windows.size(), listed.windows.size() - going.size());
  // Every window but the three read first came in a slice (one going meanwhile may have been
  // read before it went).
  EXPECT_TRUE(model.firstReadDone());
  EXPECT_GE(x11::x11Reads(x11::ReadKind::window, x11::ReadReason::slice) - slicedBefore,
            fresh.windows.size() - 3);
}

}  // namespace
}  // namespace sf::test
