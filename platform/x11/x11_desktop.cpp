#include <chrono>
#include <memory>

#include "platform/desktop_factory.h"
#include "platform/x11/applications.h"
#include "platform/x11/connection.h"
#include "platform/x11/connection_attempt.h"
#include "platform/x11/screens.h"
#include "platform/x11/server_standing.h"
#include "platform/x11/snapshot.h"
#include "platform/x11/window_list.h"

namespace sf::platform {

namespace {

// The desktop of the X session named by DISPLAY. Every query answers from one look at the
// server (a snapshot), taken by the first query after the last look grew older than
// x11::snapshotLifetime: the queries of one tick cost two round trips together.
//
// The connection is made on a thread of its own (x11::ConnectionAttempt) at the first look,
// and again at the first look after it broke or timed out; no look waits for a server's
// set-up longer than the attempt's hand-over wait. A look without a connection, or one the
// connection broke off, answers nothing until it too is old, except what x11::ServerStanding
// keeps standing while the server is late.
class X11Desktop final : public Desktop {
 public:
  std::vector<RunningApplication> runningApplications(std::string_view bundleIdentifier) override {
    const auto* s = snapshot();
    if (s == nullptr) {
      return standing_.runningApplications(bundleIdentifier);
    }
    auto applications = x11::runningApplications(*s, bundleIdentifier);
    standing_.remember(bundleIdentifier, applications);
    return applications;
  }

  std::optional<ProcessId> frontmostApplication() override {
    const auto* s = snapshot();
    return s ? x11::frontmostApplication(*s) : std::nullopt;
  }

  Value windowList() override {
    const auto* s = snapshot();
    return s ? x11::windowList(*s) : Value();
  }

  std::vector<Screen> screens() override {
    const auto* s = snapshot();
    return s ? x11::screens(*s) : std::vector<Screen>{};
  }

 private:
  using Clock = std::chrono::steady_clock;

  // The current look; nothing when it found no server or the connection broke during it.
  const x11::Snapshot* snapshot() {
    if (lookedAt_ && Clock::now() - *lookedAt_ < x11::snapshotLifetime) {
      return snapshotUsable_ ? &snapshot_ : nullptr;
    }
    // The last look's replies go before the connection they were read on may.
    snapshot_.clear();
    auto* c = connection();
    snapshotUsable_ = c != nullptr && snapshot_.take(*c);
    if (snapshotUsable_) {
      standing_.answered();
    } else if (c != nullptr) {
      standing_.failed(c->health());
    }
    // Dated from its end: a look that waited out the reply deadline still spares the rest of
    // the tick's queries another wait.
    lookedAt_ = Clock::now();
    return snapshotUsable_ ? &snapshot_ : nullptr;
  }

  // The usable connection; nothing while an attempt to make one runs or after it failed.
  x11::Connection* connection() {
    if (connection_ && connection_->usable()) {
      return connection_.get();
    }
    connection_.reset();
    auto made = attempt_.take();
    if (!made) {
      return nullptr;  // still waiting for the server, which stands as it did
    }
    if (!made->usable()) {
      standing_.failed(made->health());
      return nullptr;
    }
    connection_ = std::move(made);
    return connection_.get();
  }

  x11::ConnectionAttempt attempt_;
  std::unique_ptr<x11::Connection> connection_;
  x11::ServerStanding standing_;
  x11::Snapshot snapshot_;
  bool snapshotUsable_ = false;
  std::optional<Clock::time_point> lookedAt_;
};

}  // namespace

std::unique_ptr<Desktop> makeDesktop() {
  return std::make_unique<X11Desktop>();
}

}  // namespace sf::platform
