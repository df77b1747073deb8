#include <cerrno>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/desktop_factory.h"
#include "platform/posix/posix_desktop_factory.h"
#include "platform/x11/connection.h"
#include "platform/x11/connection_attempt.h"
#include "platform/x11/desktop_read.h"
#include "platform/x11/display_status.h"
#include "platform/x11/screens.h"
#include "platform/x11/window_list.h"

namespace sf::platform {

namespace {

// The desktop of the X session named by DISPLAY, answered from looks at it (x11::DesktopReader),
// each read afresh from the server.
//
// The running applications and the described window list, the first questions of a tick and of
// the probe, are answered from a new look; every other query answers from the current look
// unless it has already answered from it, and then takes a new one first. So the queries of one
// tick share one look, and a query asked again sees the desktop as it is then.
//
// The connection is made on a thread of its own (x11::ConnectionAttempt) at the first query,
// and again at the first query after it broke; no query waits for a server's set-up longer
// than the attempt's hand-over wait. A look the server did not answer in time, or one taken
// while no window manager lists the windows, leaves the last complete look standing. Once the
// server has let a batch wait longer than the reply deadline it is late, not gone: the running
// applications of the last look stand, each checked anew for having ended, so a followed
// Settings is not taken for quit, and every other query answers nothing, so the panel hides.
// A connection that fails is gone: every query answers nothing, and a followed Settings goes
// with it.
class X11Desktop final : public Desktop {
 public:
  explicit X11Desktop(ProcessCheck& processes) : processes_(processes) {}

  std::vector<RunningApplication> runningApplications(std::string_view bundleIdentifier) override {
    followed_ = bundleIdentifier;
    // Answered while the server is late too.
    const x11::DesktopRead* read = answer(applications, true, false, true);
    if (read == nullptr) {
      return {};
    }
    std::vector<RunningApplication> result;
    for (const ProcessId pid : reader_->owners(*read, bundleIdentifier)) {
      // X11 knows nothing of applications that quit: a window only names a process by its
      // _NET_WM_PID, so whether the application ended is whether that process is gone (a
      // process of another user, EPERM, still exists). Asked at each query.
      result.push_back({pid, processes_.signalResult(pid) == ESRCH});
    }
    return result;
  }

  std::optional<ProcessId> frontmostApplication() override {
    const x11::DesktopRead* read = answer(frontmost);
    if (read == nullptr || !read->activeWindow || *read->activeWindow == XCB_NONE) {
      return std::nullopt;
    }
    const x11::Listing* listing = reader_->listing(*read->activeWindow);
    return listing != nullptr ? x11::processId(listing->pid) : std::nullopt;
  }

  Value windowList() override {
    const x11::DesktopRead* read = answer(windows);
    return read != nullptr ? x11::windowList(*read, *reader_, false) : Value();
  }

  Value describedWindowList() override {
    const x11::DesktopRead* read = answer(described, true, true);
    return read != nullptr ? x11::windowList(*read, *reader_, true) : Value();
  }

  std::vector<Screen> screens() override {
    const x11::DesktopRead* read = answer(screenList);
    return read != nullptr ? x11::screens(*read) : std::vector<Screen>{};
  }

  std::optional<DisplayStatus> displayStatus() override {
    return DisplayStatus{attempt_.display(), unreachable_};
  }

 private:
  using Clock = std::chrono::steady_clock;

  // The queries, one bit each: which have answered from the current look.
  enum Query : std::uint8_t {
    applications = 1,
    frontmost = 2,
    windows = 4,
    described = 8,
    screenList = 16,
  };

  // How long after a failed connection the next query tries again: the queries of one tick
  // come microseconds apart, ticks 300 ms apart, so a server that is gone costs one attempt a
  // tick.
  static constexpr std::chrono::milliseconds retryDelay{30};

  // The look this query answers from; nothing when there is none to answer from. `anew`: a
  // new one whatever came before. `everyWindow`: one that read every window whole.
  // `whileLate`: answered from the last look while the server is late.
  const x11::DesktopRead* answer(Query query, bool anew = false, bool everyWindow = false,
                                 bool whileLate = false) {
    if (anew || (answered_ & query) != 0) {
      answered_ = 0;
      look(everyWindow);
    }
    answered_ |= query;
    if (!current_ || (late_ && !whileLate)) {
      return nullptr;
    }
    return &*current_;
  }

  void look(bool everyWindow) {
    if (!reader_ && !connect()) {
      return;
    }
    // Before any application was asked about, the decision's needs are unknown: every window.
    everyWindow = everyWindow || followed_.empty();
    x11::DesktopRead read;
    switch (reader_->look(followed_, everyWindow, current_ ? &*current_ : nullptr, read)) {
      case x11::DesktopReader::Outcome::complete:
        current_ = std::move(read);
        late_ = false;
        unreachable_.reset();
        return;
      case x11::DesktopReader::Outcome::unlisted:
        late_ = false;  // the server answered
        return;
      case x11::DesktopReader::Outcome::unanswered:
        late_ = reader_->late(Clock::now());
        if (late_ || !current_) {
          unreachable_ = x11::notAnswering();
        }
        return;
      case x11::DesktopReader::Outcome::broken:
        drop(*connection_);
        return;
    }
  }

  bool connect() {
    if (failedAt_ && Clock::now() - *failedAt_ < retryDelay) {
      return false;
    }
    auto made = attempt_.take();
    if (!made) {
      // Still waiting for the server.
      unreachable_ = attempt_.running() ? x11::setUpUnfinished() : "no thread to connect on";
      return false;
    }
    if (!made->usable()) {
      drop(*made);
      return false;
    }
    connection_ = std::move(made);
    reader_ = std::make_unique<x11::DesktopReader>(*connection_);
    return true;
  }

  // Gives up on the connection that failed, this one or the one being made: nothing it said
  // stands.
  void drop(const x11::Connection& failed) {
    unreachable_ = x11::whyUnusable(failed);
    // The reader goes before the connection it reads from.
    reader_.reset();
    connection_.reset();
    current_.reset();
    late_ = false;
    failedAt_ = Clock::now();
  }

  ProcessCheck& processes_;  // whether the applications' processes ended
  x11::ConnectionAttempt attempt_;
  std::unique_ptr<x11::Connection> connection_;
  std::unique_ptr<x11::DesktopReader> reader_;
  std::optional<x11::DesktopRead> current_;  // the last complete look
  std::uint8_t answered_ = 0xff;             // no look taken yet: every query takes one
  bool late_ = false;
  std::optional<Clock::time_point> failedAt_;
  std::string followed_;
  // Why the display was not reached at the last look; nothing once it answered.
  std::optional<std::string> unreachable_ = "not asked yet";
};

}  // namespace

std::unique_ptr<Desktop> makeDesktop(ProcessCheck& processes) {
  return std::make_unique<X11Desktop>(processes);
}

std::unique_ptr<Desktop> makeDesktop() {
  return makeDesktop(directProcessCheck());
}

}  // namespace sf::platform
