#include "platform/x11/connection.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <xcb/randr.h>
#include <xcb/xcbext.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "platform/x11/reply.h"
#include "platform/x11/round_trip_counter.h"

namespace sf::platform::x11 {

std::unique_ptr<Connection> Connection::open(const std::string& display) {
  int screenNumber = 0;
  // xcb_connect never returns null: a failed connection is an object in the error state, and
  // it must still be disconnected (the destructor does it).
  std::unique_ptr<Connection> connection(
      new Connection(xcb_connect(display.c_str(), &screenNumber), screenNumber));
  connection->initialise();
  return connection;
}

Connection::Connection(xcb_connection_t* connection, int screenNumber)
    : connection_(connection), screenNumber_(screenNumber) {}

Connection::~Connection() {
  if (ewmhAllocated_) {
    xcb_ewmh_connection_wipe(&ewmh_);
  }
  xcb_disconnect(connection_);
}

void Connection::initialise() {
  if (xcb_connection_has_error(connection_) != 0) {
    return;
  }
  auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
  for (int i = 0; i < screenNumber_ && screens.rem > 0; ++i) {
    xcb_screen_next(&screens);
  }
  if (screens.rem <= 0) {
    failed_ = true;
    return;
  }
  root_ = screens.data->root;
  watchdog_ = std::make_unique<SocketWatchdog>(xcb_get_file_descriptor(connection_));

  // First batch: every EWMH atom and the RandR extension's presence.
  xcb_intern_atom_cookie_t* atomCookies = xcb_ewmh_init_atoms(connection_, &ewmh_);
  if (atomCookies == nullptr) {
    failed_ = true;
    return;
  }
  xcb_prefetch_extension_data(connection_, &xcb_randr_id);
  if (!roundTrip()) {
    // The replies are not there, so they are not asked for; the atom table is dropped unread.
    std::free(atomCookies);
    xcb_ewmh_connection_wipe(&ewmh_);
    return;
  }
  // Frees the cookies, and on failure the table too.
  if (xcb_ewmh_init_atoms_replies(&ewmh_, atomCookies, nullptr) == 0) {
    failed_ = true;
    return;
  }
  ewmhAllocated_ = true;

  // Second batch: the RandR version, which the server also needs to hear from the client
  // before it answers requests of later versions.
  const xcb_query_extension_reply_t* randr = xcb_get_extension_data(connection_, &xcb_randr_id);
  if (randr != nullptr && randr->present != 0) {
    const auto cookie =
        xcb_randr_query_version(connection_, XCB_RANDR_MAJOR_VERSION, XCB_RANDR_MINOR_VERSION);
    if (!roundTrip()) {
      return;
    }
    const auto version = takeReply(xcb_randr_query_version_reply(connection_, cookie, nullptr));
    hasMonitors_ = version && (version->major_version > 1 ||
                               (version->major_version == 1 && version->minor_version >= 5));
  }
}

bool Connection::roundTrip() {
  return usable() && awaitMarker(sendMarker());
}

std::uint32_t Connection::sendMarker() {
  lastMarker_ = xcb_get_input_focus(connection_).sequence;
  return lastMarker_;
}

bool Connection::awaitMarker(std::uint32_t marker, Gather gather) {
  if (!usable()) {
    return false;
  }
  countX11RoundTrip();
  const auto deadline = std::chrono::steady_clock::now() + replyDeadline;
  // libxcb itself may wait inside the calls below (a flush into a full socket, a reply that
  // arrived in part): the watchdog ends such a wait at the deadline. Without one no wait
  // starts: the process is out of descriptors or threads, and the connection is given up.
  if (!watchdog_->arm(deadline)) {
    failed_ = true;
    return false;
  }
  const bool flushed = xcb_flush(connection_) > 0;
  countWritten();
  const int socket = xcb_get_file_descriptor(connection_);
  bool answered = false;
  while (flushed) {
    // The server writes a batch's replies as it goes, in pieces, and each piece that finds the
    // process waiting wakes it; to a client that keeps its socket empty it writes every reply
    // by itself, at a system call or two on each side. A moment's pause before each look lets
    // the server write on, so that a small batch is read in one wake-up and a large one in a
    // few. What has gathered in plenty is taken at once.
    int queued = 0;
    if (gather == Gather::pauseBeforeLooks &&
        (::ioctl(socket, FIONREAD, &queued) != 0 || queued < gatheredBytes)) {
      const auto pause = std::min<std::chrono::steady_clock::duration>(
          replyGathering, deadline - std::chrono::steady_clock::now());
      if (pause.count() > 0) {
        std::this_thread::sleep_for(pause);
      }
    }
    void* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    // Reads what has arrived, at most one buffer's worth, so replies of later batches are
    // mostly left to the socket; also true when the connection broke. The server answers in
    // order, so once the marker's answer is read, so are the answers before it.
    if (xcb_poll_for_reply(connection_, marker, &reply, &error) != 0) {
      std::free(reply);
      std::free(error);
      answered = true;
      break;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      break;
    }
    if (marker != lastMarker_) {
      // Later batches are outstanding, so the server is still answering: the next look comes
      // after the pause, without waking for each piece.
      continue;
    }
    pollfd fd{socket, POLLIN, 0};
    // An interrupted or failed poll only means another look at the connection.
    ::poll(&fd, 1, static_cast<int>(left.count()) + 1);
  }
  // With batches still outstanding the watchdog stays armed: the requests sent before the
  // next wait are bounded by this deadline.
  if (!answered || marker == lastMarker_) {
    watchdog_->disarm();
  }
  if (!answered || watchdog_->fired()) {
    // A server that did not answer in time: late, not gone, but this connection is spent.
    timedOut_ = flushed || watchdog_->fired();
    return false;
  }
  return usable();
}

bool Connection::flush() {
  if (!usable()) {
    return false;
  }
  if (!watchdog_->arm(std::chrono::steady_clock::now() + replyDeadline)) {
    failed_ = true;
    return false;
  }
  const bool flushed = xcb_flush(connection_) > 0;
  watchdog_->disarm();
  countWritten();
  if (watchdog_->fired()) {
    timedOut_ = true;
  }
  return flushed && usable();
}

std::optional<std::uint32_t> Connection::sendEventMarker() {
  if (!usable()) {
    return std::nullopt;
  }
  countX11RoundTrip();
  const std::uint32_t marker = sendMarker();
  if (!flush()) {
    return std::nullopt;
  }
  return marker;
}

bool Connection::markerAnswered(std::uint32_t marker) {
  void* reply = nullptr;
  xcb_generic_error_t* error = nullptr;
  // The answer is 32 bytes, never read in pieces: looking for it never waits for the rest of it.
  const bool answered = xcb_poll_for_reply(connection_, marker, &reply, &error) != 0;
  std::free(reply);
  std::free(error);
  return answered;
}

void Connection::waitForInput(std::chrono::steady_clock::time_point deadline) const {
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  if (left.count() <= 0) {
    return;
  }
  pollfd fd{xcb_get_file_descriptor(connection_), POLLIN, 0};
  // An interrupted or failed poll only means another look at the connection.
  ::poll(&fd, 1, static_cast<int>(left.count()));
}

Reply<xcb_generic_event_t> Connection::pollEvent() {
  if (!usable()) {
    return nullptr;
  }
  return Reply<xcb_generic_event_t>(xcb_poll_for_event(connection_));
}

Reply<xcb_generic_event_t> Connection::queuedEvent() {
  if (!usable()) {
    return nullptr;
  }
  return Reply<xcb_generic_event_t>(xcb_poll_for_queued_event(connection_));
}

std::optional<std::uint8_t> Connection::randrFirstEvent() const {
  // Known since initialise(): asking again sends nothing.
  const xcb_query_extension_reply_t* randr = xcb_get_extension_data(connection_, &xcb_randr_id);
  if (randr == nullptr || randr->present == 0) {
    return std::nullopt;
  }
  return randr->first_event;
}

void Connection::countWritten() {
  const std::uint64_t total = xcb_total_written(connection_);
  countX11BytesSent(total - written_);
  written_ = total;
}

Connection::Health Connection::health() const {
  if (failed_) {
    return Health::broken;
  }
  // A wait the watchdog ended broke the connection too, but it ran out of time: late.
  if (timedOut_ || (watchdog_ && watchdog_->fired())) {
    return Health::late;
  }
  return xcb_connection_has_error(connection_) != 0 ? Health::broken : Health::usable;
}

}  // namespace sf::platform::x11
