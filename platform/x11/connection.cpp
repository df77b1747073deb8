#include "platform/x11/connection.h"

#include <poll.h>
#include <sys/socket.h>
#include <xcb/randr.h>
#include <xcb/xcbext.h>

#include <algorithm>
#include <cstdlib>

#include "platform/x11/reply.h"

namespace sf::platform::x11 {

namespace {

// A batch must fit in the socket's send buffer whole, so that sending it never waits for a
// server that stopped reading. The kernel's default is several times a batch; a system set
// lower is asked for more (what the kernel grants counts its own overhead too).
void holdABatchInTheSocket(int socket) {
  int size = 0;
  socklen_t length = sizeof size;
  constexpr int wanted = 4 * static_cast<int>(Connection::maxBatchBytes);
  if (::getsockopt(socket, SOL_SOCKET, SO_SNDBUF, &size, &length) == 0 && size < wanted) {
    ::setsockopt(socket, SOL_SOCKET, SO_SNDBUF, &wanted, sizeof wanted);
  }
}

}  // namespace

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
  holdABatchInTheSocket(xcb_get_file_descriptor(connection_));
  auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
  for (int i = 0; i < screenNumber_ && screens.rem > 0; ++i) {
    xcb_screen_next(&screens);
  }
  if (screens.rem <= 0) {
    failed_ = true;
    return;
  }
  root_ = screens.data->root;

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
  const auto answer = await(endBatch(), std::chrono::steady_clock::now() + replyDeadline);
  timedOut_ = answer == Answer::pending;
  return answer == Answer::answered;
}

std::uint32_t Connection::endBatch() {
  const std::uint32_t marker = xcb_get_input_focus(connection_).sequence;
  xcb_flush(connection_);
  return marker;
}

Connection::Answer Connection::await(std::uint32_t marker,
                                     std::chrono::steady_clock::time_point deadline) {
  pollfd fd{xcb_get_file_descriptor(connection_), POLLIN, 0};
  for (;;) {
    if (!usable()) {
      return Answer::broken;
    }
    const auto left = std::max<std::chrono::milliseconds::rep>(
        0, std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
               .count());
    // What libxcb has read holds no answer yet (it was looked at after the last read), so only
    // the socket can bring one. An interrupted or failed poll only means another look.
    ::poll(&fd, 1, static_cast<int>(left));
    void* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    // Reads what has arrived without waiting; also true when the connection broke. The server
    // answers in order, so once the marker's answer is read, so are the answers before it.
    if (xcb_poll_for_reply(connection_, marker, &reply, &error) != 0) {
      std::free(reply);
      std::free(error);
      return usable() ? Answer::answered : Answer::broken;
    }
    if (left == 0) {
      return Answer::pending;
    }
  }
}

Connection::Health Connection::health() const {
  if (failed_) {
    return Health::broken;
  }
  if (xcb_connection_has_error(connection_) != 0) {
    return Health::broken;
  }
  return timedOut_ ? Health::late : Health::usable;
}

}  // namespace sf::platform::x11
