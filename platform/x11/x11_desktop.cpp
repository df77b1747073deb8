#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "platform/desktop_factory.h"
#include "platform/posix/posix_desktop_factory.h"
#include "platform/x11/applications.h"
#include "platform/x11/connection.h"
#include "platform/x11/connection_attempt.h"
#include "platform/x11/desktop_model.h"
#include "platform/x11/display_status.h"
#include "platform/x11/screens.h"
#include "platform/x11/server_standing.h"
#include "platform/x11/window_list.h"

namespace sf::platform {

namespace {

// The desktop of the X session named by DISPLAY, answered from a model of it that the
// server's events keep up to date (x11::DesktopModel). Each query first takes the events that
// have arrived and reads what they made stale; when nothing changed it sends nothing and waits
// for nothing, and what the queries build from the model is kept until the model changes.
//
// The connection is made on a thread of its own (x11::ConnectionAttempt) at the first query,
// and again at the first query after it broke or a read on it timed out; no query waits for a
// server's set-up longer than the attempt's hand-over wait. Without a usable model every query
// answers nothing, except what x11::ServerStanding keeps standing while the server is late.
class X11Desktop final : public Desktop {
 public:
  explicit X11Desktop(ProcessCheck& processes) : processes_(processes) {}

  std::vector<RunningApplication> runningApplications(std::string_view bundleIdentifier) override {
    followed_ = bundleIdentifier;
    const auto* m = model();
    if (m == nullptr) {
      return standing_.runningApplications(bundleIdentifier, processes_);
    }
    auto applications = applications_.runningApplications(*m, bundleIdentifier, processes_);
    standing_.remember(bundleIdentifier, applications);
    return applications;
  }

  std::optional<ProcessId> frontmostApplication() override {
    const auto* m = model();
    return m ? x11::frontmostApplication(*m) : std::nullopt;
  }

  Value windowList() override {
    const auto* m = model();
    return m ? windowList_.windowList(*m) : Value();
  }

  Value describedWindowList() override {
    const auto* m = model();
    return m ? windowList_.describedWindowList(*m) : Value();
  }

  std::optional<DisplayStatus> displayStatus() override {
    return DisplayStatus{attempt_.display(), unreachable_};
  }

  std::vector<Screen> screens() override {
    const auto* m = model();
    if (m == nullptr) {
      return {};
    }
    if (screensAt_ != m->changes().screens()) {
      screens_ = x11::screens(*m);
      screensAt_ = m->changes().screens();
    }
    return screens_;
  }

 private:
  using Clock = std::chrono::steady_clock;

  // How long after a failed look the next query tries again: the queries of one tick come
  // microseconds apart, ticks 300 ms apart, so a server that is gone or late costs one
  // attempt a tick.
  static constexpr std::chrono::milliseconds retryDelay{30};

  // How long after an update the next query answers from the model as it stands, without
  // looking for events again: the queries of one tick come microseconds apart, so one look at
  // the connection serves them all, and what arrives meanwhile is taken at the next tick.
  static constexpr std::chrono::milliseconds queryBurst{5};

  // The model, up to date; nothing without a usable connection.
  const x11::DesktopModel* model() {
    const auto now = Clock::now();
    if (model_) {
      if (updatedAt_ && now - *updatedAt_ < queryBurst) {
        return &*model_;
      }
      model_->follow(followed_);
      if (model_->update(now)) {
        updatedAt_ = now;
        return &*model_;
      }
      drop(*connection_);
      return nullptr;
    }
    if (failedAt_ && now - *failedAt_ < retryDelay) {
      return nullptr;
    }
    auto made = attempt_.take();
    if (!made) {
      // Still waiting for the server, which stands as it did.
      unreachable_ = attempt_.running() ? x11::setUpUnfinished() : "no thread to connect on";
      return nullptr;
    }
    if (!made->usable()) {
      drop(*made);
      return nullptr;
    }
    connection_ = std::move(made);
    model_.emplace();
    // What was built from an earlier model says nothing of this one.
    applications_.clear();
    windowList_.clear();
    screensAt_.reset();
    model_->follow(followed_);
    // A first question about an application is answered before the rest of a crowded desktop
    // is read.
    const auto first = followed_.empty() ? x11::DesktopModel::FirstRead::whole
                                         : x11::DesktopModel::FirstRead::followedFirst;
    if (!model_->start(*connection_, now, first)) {
      drop(*connection_);
      return nullptr;
    }
    standing_.answered();
    unreachable_.reset();
    updatedAt_ = now;
    return &*model_;
  }

  // Gives up on the connection that failed, this one or the one being made.
  void drop(const x11::Connection& failed) {
    standing_.failed(failed.health());
    unreachable_ = x11::whyUnusable(failed);
    // The model goes before the connection it reads from.
    model_.reset();
    connection_.reset();
    updatedAt_.reset();
    failedAt_ = Clock::now();
  }

  ProcessCheck& processes_;  // whether the applications' processes ended
  x11::ConnectionAttempt attempt_;
  std::unique_ptr<x11::Connection> connection_;
  std::optional<x11::DesktopModel> model_;
  x11::ServerStanding standing_;
  std::optional<Clock::time_point> failedAt_;
  std::optional<Clock::time_point> updatedAt_;
  std::string followed_;
  // Why the display was not reached at the last look; nothing once it answered.
  std::optional<std::string> unreachable_ = "not asked yet";

  // What the queries built from the model, kept until the model changes.
  x11::RunningApplicationsCache applications_;
  x11::WindowListCache windowList_;
  std::optional<std::uint64_t> screensAt_;
  std::vector<Screen> screens_;
};

}  // namespace

std::unique_ptr<Desktop> makeDesktop(ProcessCheck& processes) {
  return std::make_unique<X11Desktop>(processes);
}

std::unique_ptr<Desktop> makeDesktop() {
  return makeDesktop(directProcessCheck());
}

}  // namespace sf::platform
