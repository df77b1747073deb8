#include <memory>

#include "platform/posix/desktop_factory.h"
#include "platform/x11/applications.h"
#include "platform/x11/connection.h"
#include "platform/x11/screens.h"
#include "platform/x11/window_list.h"

namespace sf::platform {

namespace {

// The desktop of the X session named by DISPLAY. The connection is made at the first query
// and made again at the first query after it broke; while there is none, every query answers
// nothing.
class X11Desktop final : public Desktop {
 public:
  std::vector<RunningApplication> runningApplications(std::string_view bundleIdentifier) override {
    auto* c = connection();
    return c ? x11::runningApplications(*c, bundleIdentifier) : std::vector<RunningApplication>{};
  }

  std::optional<ProcessId> frontmostApplication() override {
    auto* c = connection();
    return c ? x11::frontmostApplication(*c) : std::nullopt;
  }

  Value windowList() override {
    auto* c = connection();
    return c ? x11::windowList(*c) : Value();
  }

  std::vector<Screen> screens() override {
    auto* c = connection();
    return c ? x11::screens(*c) : std::vector<Screen>{};
  }

 private:
  x11::Connection* connection() {
    if (!connection_ || !connection_->usable()) {
      connection_.reset();
      connection_ = x11::Connection::open();
    }
    return connection_.get();
  }

  std::unique_ptr<x11::Connection> connection_;
};

}  // namespace

std::unique_ptr<Desktop> makeDesktop() {
  return std::make_unique<X11Desktop>();
}

}  // namespace sf::platform
