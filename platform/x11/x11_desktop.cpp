#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "platform/desktop_factory.h"
#include "platform/x11/applications.h"
#include "platform/x11/connection.h"
#include "platform/x11/connection_attempt.h"
#include "platform/x11/desktop_model.h"
#include "platform/x11/screens.h"
#include "platform/x11/server_standing.h"
#include "platform/x11/window_list.h"

namespace sf::platform {

namespace {

// The desktop of the X session named by DISPLAY, answered from a model of it that the
// server's events keep up to date (x11::DesktopModel). Each query first takes the events that
// have arrived and reads what they made stale; when nothing changed it sends nothing and waits
// for nothing.
//
// The connection is made on a thread of its own (x11::ConnectionAttempt) at the first query,
// and again at the first query after it broke or a read on it timed out; no query waits for a
// server's set-up longer than the attempt's hand-over wait. Without a usable model every query
// answers nothing, except what x11::ServerStanding keeps standing while the server is late.
class X11Desktop final : public Desktop {
 public:
  std::vector<RunningApplication> runningApplications(std::string_view bundleIdentifier) override {
    followed_ = bundleIdentifier;
    const auto* m = model();
    if (m == nullptr) {
      return standing_.runningApplications(bundleIdentifier);
    }
    auto applications = x11::runningApplications(*m, bundleIdentifier);
    standing_.remember(bundleIdentifier, applications);
    return applications;
  }

  std::optional<ProcessId> frontmostApplication() override {
    const auto* m = model();
    return m ? x11::frontmostApplication(*m) : std::nullopt;
  }

  Value windowList() override {
    const auto* m = model();
    return m ? x11::windowList(*m) : Value();
  }

  std::vector<Screen> screens() override {
    const auto* m = model();
    return m ? x11::screens(*m) : std::vector<Screen>{};
  }

 private:
  using Clock = std::chrono::steady_clock;

  // How long after a failed look the next query tries again: the queries of one tick come
  // microseconds apart, ticks 300 ms apart, so a server that is gone or late costs one
  // attempt a tick.
  static constexpr std::chrono::milliseconds retryDelay{30};

  // The model, up to date; nothing without a usable connection.
  const x11::DesktopModel* model() {
    const auto now = Clock::now();
    if (model_) {
      model_->follow(followed_);
      if (model_->update(now)) {
        return &*model_;
      }
      drop(connection_->health());
      return nullptr;
    }
    if (failedAt_ && now - *failedAt_ < retryDelay) {
      return nullptr;
    }
    auto made = attempt_.take();
    if (!made) {
      return nullptr;  // still waiting for the server, which stands as it did
    }
    if (!made->usable()) {
      drop(made->health());
      return nullptr;
    }
    connection_ = std::move(made);
    model_.emplace();
    model_->follow(followed_);
    // A first question about an application is answered before the rest of a crowded desktop
    // is read.
    const auto first = followed_.empty() ? x11::DesktopModel::FirstRead::whole
                                         : x11::DesktopModel::FirstRead::followedFirst;
    if (!model_->start(*connection_, now, first)) {
      drop(connection_->health());
      return nullptr;
    }
    standing_.answered();
    return &*model_;
  }

  void drop(x11::Connection::Health why) {
    standing_.failed(why);
    // The model goes before the connection it reads from.
    model_.reset();
    connection_.reset();
    failedAt_ = Clock::now();
  }

  x11::ConnectionAttempt attempt_;
  std::unique_ptr<x11::Connection> connection_;
  std::optional<x11::DesktopModel> model_;
  x11::ServerStanding standing_;
  std::optional<Clock::time_point> failedAt_;
  std::string followed_;
};

}  // namespace

std::unique_ptr<Desktop> makeDesktop() {
  return std::make_unique<X11Desktop>();
}

}  // namespace sf::platform
