// The rules of a look at the desktop, on a server without a window manager (the test writes
// the root's lists itself): what a quiet look sends, what is read once per listing and what at
// every look, how much the first look waits for, and the one batch outstanding.

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/x11/connection.h"
#include "platform/x11/desktop_read.h"
#include "testing/desktop_session.h"
#include "testing/stopped_server.h"

namespace sf::test {

using namespace std::chrono_literals;
namespace {

using platform::ProcessId;
using platform::x11::Connection;
using platform::x11::DesktopRead;
using platform::x11::DesktopReader;
using Outcome = DesktopReader::Outcome;

constexpr std::uint32_t settingsPid = 4242;

// A Settings window listed alone or with others, and a reader of its own on the session.
class ReadSession {
 public:
  ReadSession() {
    settings_ = x().createWindow({100, 50, 400, 300});
    x().setProperty(settings_, "WM_CLASS", "STRING", 8, bytes("s\0com.apple.systempreferences\0"));
    x().setProperty32(settings_, "_NET_WM_PID", "CARDINAL", {settingsPid});
    list({});
    connection_ = Connection::open(session_.session().display());
    reader_ = std::make_unique<DesktopReader>(*connection_);
  }

  XClient& x() { return session_.client(); }
  DesktopSession& session() { return session_; }
  DesktopReader& reader() { return *reader_; }
  xcb_window_t settings() const { return settings_; }

  // Settings first in the client list and on top of the stacking list, active.
  void list(const std::vector<std::uint32_t>& others, bool settingsFirst = true) {
    std::vector<std::uint32_t> clients = others;
    clients.insert(settingsFirst ? clients.begin() : clients.end(), settings_);
    std::vector<std::uint32_t> stacking = others;
    stacking.push_back(settings_);
    x().setProperty32(x().root(), "_NET_CLIENT_LIST", "WINDOW", clients);
    x().setProperty32(x().root(), "_NET_CLIENT_LIST_STACKING", "WINDOW", stacking);
    x().setProperty32(x().root(), "_NET_ACTIVE_WINDOW", "WINDOW", {settings_});
  }

  // A look following Settings; the bytes it sent (received(): the bytes it read). Without the
  // last look to answer from, it waits for the server up to the reply deadline.
  std::uint64_t look(Outcome expected = Outcome::complete, bool withLast = true) {
    const std::uint64_t before = sent();
    const std::uint64_t readBefore = xcb_total_read(connection_->get());
    DesktopRead read;
    const DesktopRead* last = withLast && last_ ? &*last_ : nullptr;
    EXPECT_EQ(reader_->look(settingsClass, false, last, read), expected);
    if (expected == Outcome::complete) {
      last_ = std::move(read);
    }
    received_ = xcb_total_read(connection_->get()) - readBefore;
    return sent() - before;
  }
  std::uint64_t received() const { return received_; }
  // Every byte the reader's connection has sent.
  std::uint64_t sent() const { return xcb_total_written(connection_->get()); }

  std::vector<ProcessId> owners() { return reader_->owners(*last_, settingsClass); }
  const DesktopRead& last() const { return *last_; }

 private:
  DesktopSession session_{{.windowManager = false}};
  xcb_window_t settings_ = XCB_NONE;
  std::unique_ptr<Connection> connection_;
  std::unique_ptr<DesktopReader> reader_;
  std::optional<DesktopRead> last_;
  std::uint64_t received_ = 0;
};

// `count` ids, from `first` on, of windows that do not exist.
std::vector<std::uint32_t> noWindows(std::size_t count, std::uint32_t first = 0x3f00000) {
  std::vector<std::uint32_t> ids(count);
  for (std::size_t i = 0; i < count; ++i) {
    ids[i] = first + static_cast<std::uint32_t>(i);
  }
  return ids;
}

// Once every listed id was read, a look reads the root and the windows the decision needs, in
// one batch, whatever else is listed: ids of windows that do not exist cost one failed read
// each, and are not read again while they stay listed.
TEST(X11DesktopRead, AQuietLookSendsTheSameWhateverElseIsListed) {
  const struct {
    std::string name;
    std::function<std::vector<std::uint32_t>(XClient&)> others;
  } cases[] = {
      {"nothing else", [](XClient&) { return std::vector<std::uint32_t>{}; }},
      {"2000 windows",
       [](XClient& x) {
         std::vector<std::uint32_t> windows;
         for (int i = 0; i < 2000; ++i) {
           windows.push_back(x.createWindow({0, 0, 50, 50}));
         }
         return windows;
       }},
      {"70,000 ids of no window", [](XClient&) { return noWindows(70000); }},
  };
  std::optional<std::uint64_t> quiet;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReadSession s;
    const auto others = c.others(s.x());
    s.list(others);
    s.look();
    ASSERT_EQ(s.owners(), std::vector<ProcessId>{settingsPid});
    // The ids not read yet are read over the next looks.
    const auto allRead = [&] {
      return std::all_of(others.begin(), others.end(),
                         [&](xcb_window_t id) { return s.reader().listing(id) != nullptr; });
    };
    for (int look = 0; look < 100 && !allRead(); ++look) {
      s.look();
    }
    ASSERT_TRUE(allRead());
    s.look();  // from the second look on, the server says when a list changed
    const std::uint64_t sent = s.look();
    quiet = quiet.value_or(sent);
    EXPECT_EQ(sent, *quiet);
    EXPECT_EQ(s.look(), *quiet);
    EXPECT_LT(*quiet, 1024u);
    // Nor is an unchanged list read again: 70,000 ids are 280 KB a list.
    EXPECT_LT(s.received(), 1024u);
  }
}

// A list that changes is read by the next look, and so is one that changes after the look's
// batch was sent and before the server took it in (its change then comes with the batch's
// answer): a look never answers from a list older than its own batch.
TEST(X11DesktopRead, AListThatChangedIsReadAgainBeforeTheLookAnswers) {
  const struct {
    std::string name;
    bool whileTheBatchWaits;
  } cases[] = {{"between looks", false}, {"while the look's batch waits", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReadSession s;
    const xcb_window_t second = s.x().createWindow({0, 0, 50, 50});
    s.x().setProperty(second, "WM_CLASS", "STRING", 8, bytes("s\0com.apple.systempreferences\0"));
    s.x().setProperty32(second, "_NET_WM_PID", "CARDINAL", {settingsPid + 1});
    s.look();
    s.look();
    ASSERT_EQ(s.owners(), std::vector<ProcessId>{settingsPid});
    const auto listBoth = [&] { s.list({second}, true); };
    if (!c.whileTheBatchWaits) {
      listBoth();
      s.look();
    } else {
      // Grabbed, the server takes no other client's requests: the look's batch waits in it
      // while the test changes the lists (for up to the reply deadline).
      XClient grabber(s.session().session().display());
      xcb_grab_server(grabber.get());
      grabber.sync();
      const std::uint64_t before = s.sent();
      std::jthread look([&] { s.look(Outcome::complete, false); });
      ASSERT_TRUE(waitUntil([&] { return s.sent() > before; }));
      xcb_change_property(grabber.get(), XCB_PROP_MODE_REPLACE, s.x().root(),
                          grabber.atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 32, 2,
                          std::vector<std::uint32_t>{s.settings(), second}.data());
      xcb_ungrab_server(grabber.get());
      grabber.sync();
    }
    EXPECT_EQ(s.owners(), (std::vector<ProcessId>{settingsPid, settingsPid + 1}));
  }
}

// The first look waits for the class and pid of the clients up to the first Settings one, and
// the active window: however long the list, Settings is found by it wherever it is listed.
TEST(X11DesktopRead, TheFirstLookFindsSettingsWhereverItIsListed) {
  for (const bool settingsFirst : {true, false}) {
    SCOPED_TRACE(settingsFirst ? "the oldest client" : "the newest client");
    ReadSession s;
    s.list(noWindows(20000), settingsFirst);
    s.look();
    EXPECT_EQ(s.owners(), std::vector<ProcessId>{settingsPid});
    EXPECT_EQ(s.last().shown, std::vector<xcb_window_t>{s.settings()});
  }
}

// Read once per listing: the class and pid of other clients. Read at every look: those of the
// windows taken for Settings, so that one that changes its class or loses its pid is seen at
// the next look, with the lists left as they were.
TEST(X11DesktopRead, ASettingsWindowThatChangesItsClassOrLosesItsPidIsSeenAtOnce) {
  const struct {
    std::string name;
    std::function<void(XClient&, xcb_window_t)> change;
  } cases[] = {
      {"another class",
       [](XClient& x, xcb_window_t w) {
         x.setProperty(w, "WM_CLASS", "STRING", 8, bytes("s\0org.example.Other\0"));
       }},
      {"no pid", [](XClient& x, xcb_window_t w) { x.deleteProperty(w, "_NET_WM_PID"); }},
      {"pid 0",
       [](XClient& x, xcb_window_t w) { x.setProperty32(w, "_NET_WM_PID", "CARDINAL", {0}); }},
      {"no class", [](XClient& x, xcb_window_t w) { x.deleteProperty(w, "WM_CLASS"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReadSession s;
    // Listed, but not on the stacking list: no window of it is read whole.
    const xcb_window_t unstacked = s.x().createWindow({0, 0, 50, 50});
    s.x().setProperty(unstacked, "WM_CLASS", "STRING", 8,
                      bytes("s\0com.apple.systempreferences\0"));
    s.x().setProperty32(unstacked, "_NET_WM_PID", "CARDINAL", {settingsPid + 1});
    s.x().setProperty32(s.x().root(), "_NET_CLIENT_LIST", "WINDOW", {s.settings(), unstacked});
    s.look();
    ASSERT_EQ(s.owners(), (std::vector<ProcessId>{settingsPid, settingsPid + 1}));
    for (const xcb_window_t w : {s.settings(), unstacked}) {
      c.change(s.x(), w);
    }
    s.look();
    EXPECT_EQ(s.owners(), std::vector<ProcessId>{});
  }
}

// A look whose batch the server does not answer within its wait leaves the batch outstanding,
// and the looks after it send nothing and wait for nothing until it is answered; the server
// counts as late once the batch is older than the reply deadline.
TEST(X11DesktopRead, AtMostOneBatchIsOutstanding) {
  using Clock = std::chrono::steady_clock;
  ReadSession s;
  s.look();
  std::optional<StoppedServer> stopped(std::in_place, s.session().session().server());
  const auto sent = Clock::now();
  EXPECT_GT(s.look(Outcome::unanswered), 0u);
  EXPECT_FALSE(s.reader().late(Clock::now()));
  for (int look = 0; look < 3; ++look) {
    const auto before = Clock::now();
    EXPECT_EQ(s.look(Outcome::unanswered), 0u) << "nothing sent while a batch is outstanding";
    EXPECT_LT(Clock::now() - before, DesktopReader::lookWait) << "nor waited for";
  }
  EXPECT_TRUE(waitUntil([&] { return s.reader().late(Clock::now()); }));
  EXPECT_GE(Clock::now() - sent, Connection::replyDeadline);
  stopped.reset();
  EXPECT_TRUE(waitUntil([&] {
    DesktopRead read;
    return s.reader().look(settingsClass, false, &s.last(), read) == Outcome::complete;
  }));
  EXPECT_FALSE(s.reader().late(Clock::now()));
}

// A server that answered a batch late is slow, not stopped: the look after it waits for its
// batch as long as the reply deadline allows, where a look that follows a complete one waits
// only lookWait.
TEST(X11DesktopRead, AServerThatAnsweredLateIsWaitedForUpToTheDeadline) {
  using Clock = std::chrono::steady_clock;
  ReadSession s;
  s.look();
  std::optional<StoppedServer> stopped(std::in_place, s.session().session().server());
  s.look(Outcome::unanswered);
  stopped.reset();
  // The server handles its clients in turn: once it answered the second of two round trips of
  // the test's client, it has answered the reader's batch, sent before the first.
  s.x().sync();
  s.x().sync();
  stopped.emplace(s.session().session().server());
  const auto resumeAfter = DesktopReader::lookWait * 2;
  std::jthread resume([&] {
    std::this_thread::sleep_for(resumeAfter);
    stopped.reset();
  });
  const auto before = Clock::now();
  s.look(Outcome::complete);
  EXPECT_GE(Clock::now() - before, resumeAfter);
}

}  // namespace
}  // namespace sf::test
