#include <chrono>
#include <memory>

#include "platform/desktop_factory.h"
#include "platform/x11/applications.h"
#include "platform/x11/connection.h"
#include "platform/x11/screens.h"
#include "platform/x11/snapshot.h"
#include "platform/x11/window_list.h"

namespace sf::platform {

namespace {

// The desktop of the X session named by DISPLAY. Every query answers from one look at the
// server (a snapshot), taken by the first query after the last look grew older than
// x11::snapshotLifetime: the queries of one tick cost two round trips together.
//
// The connection is made at the first look and made again at the first look after it broke;
// a look without a connection, or one the connection broke off, answers nothing to every
// query until it too is old.
class X11Desktop final : public Desktop {
 public:
  std::vector<RunningApplication> runningApplications(std::string_view bundleIdentifier) override {
    const auto* s = snapshot();
    return s ? x11::runningApplications(*s, bundleIdentifier) : std::vector<RunningApplication>{};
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
    // Dated from its end: a look that waited out the reply deadline still spares the rest of
    // the tick's queries another wait.
    lookedAt_ = Clock::now();
    return snapshotUsable_ ? &snapshot_ : nullptr;
  }

  x11::Connection* connection() {
    if (!connection_ || !connection_->usable()) {
      connection_.reset();
      connection_ = x11::Connection::open();
    }
    return connection_.get();
  }

  std::unique_ptr<x11::Connection> connection_;
  x11::Snapshot snapshot_;
  bool snapshotUsable_ = false;
  std::optional<Clock::time_point> lookedAt_;
};

}  // namespace

std::unique_ptr<Desktop> makeDesktop() {
  return std::make_unique<X11Desktop>();
}

}  // namespace sf::platform
