#include "platform/x11/connection_attempt.h"

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

// ThreadSanitizer (the sanitized test builds only) takes its built-in suppressions from here.
//
// libXau, which xcb_connect asks for the display's access cookie, builds the cookie file's name
// in a static buffer, and an exit handler of its own frees that buffer when the process ends.
// An attempt abandoned in the set-up wrote the buffer before it began to wait for the server,
// and nothing orders that write before the free. It is a race in form only: the buffer is
// written at the very start of an attempt (a getenv and a snprintf), and the process ends on
// the main thread, never while the call that started the attempt still waits for it, so the
// attempt has had handOverWait to get past the buffer before the handler can run.
extern "C" const char* __tsan_default_suppressions() {
  return "race:XauFileName\n";
}

namespace sf::platform::x11 {

struct ConnectionAttempt::Shared {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  std::unique_ptr<Connection> connection;
};

std::unique_ptr<Connection> ConnectionAttempt::take() {
  const bool starting = running_ == nullptr;
  if (starting) {
    // The environment is read here, on the caller's thread, and only a copy goes along.
    const char* display = std::getenv("DISPLAY");
    display_ =
        display != nullptr && *display != '\0' ? std::optional<std::string>(display) : std::nullopt;
    auto shared = std::make_shared<Shared>();
    try {
      std::thread([shared, display = std::string(display != nullptr ? display : "")] {
        auto connection = Connection::open(display);
        const std::lock_guard lock(shared->mutex);
        shared->connection = std::move(connection);
        shared->done = true;
        shared->finished.notify_one();
      }).detach();
    } catch (const std::system_error&) {
      return nullptr;  // no thread to be had now
    }
    running_ = std::move(shared);
  }
  std::unique_lock lock(running_->mutex);
  if (starting) {
    running_->finished.wait_for(lock, handOverWait, [&] { return running_->done; });
  }
  if (!running_->done) {
    return nullptr;
  }
  auto connection = std::move(running_->connection);
  lock.unlock();
  running_.reset();
  return connection;
}

}  // namespace sf::platform::x11
