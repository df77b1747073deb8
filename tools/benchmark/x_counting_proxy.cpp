#include "x_counting_proxy.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <list>
#include <span>
#include <stdexcept>

#include "testing/x_session.h"
#include "x_request_stream.h"

namespace sf::benchmark {

namespace {

using platform::UniqueFd;

sockaddr_un socketAddress(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  return address;
}

std::string socketOf(const std::string& display) {
  return "/tmp/.X11-unix/X" + display.substr(1);
}

// One client's connection and the proxy's to the server for it, with what each side has
// sent that the other has not yet taken.
struct Connection {
  UniqueFd client;
  UniqueFd server;
  std::vector<std::uint8_t> toServer;
  std::vector<std::uint8_t> toClient;
  XRequestStream stream;
  bool open = true;
};

// Writes what it can without blocking; false when the peer is gone.
bool flush(int fd, std::vector<std::uint8_t>& pending) {
  while (!pending.empty()) {
    const ssize_t n = ::send(fd, pending.data(), pending.size(), MSG_NOSIGNAL);
    if (n < 0) {
      return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    }
    pending.erase(pending.begin(), pending.begin() + n);
  }
  return true;
}

// Reads what is there; nothing when the peer is gone, an empty span when nothing was there.
std::optional<std::span<const std::uint8_t>> receive(int fd, std::vector<std::uint8_t>& buffer) {
  const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
  if (n > 0) {
    return std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(n));
  }
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
    return std::span<const std::uint8_t>();
  }
  return std::nullopt;
}

}  // namespace

XCountingProxy::XCountingProxy(const std::string& serverDisplay)
    : serverPath_(socketOf(serverDisplay)), display_(test::unusedDisplay()) {
  socketPath_ = socketOf(display_);
  // The lock file keeps servers that pick their own display off this one.
  lockPath_ = "/tmp/.X" + display_.substr(1) + "-lock";
  const UniqueFd lock(::open(lockPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444));
  if (!lock) {
    throw std::runtime_error("cannot lock display " + display_ + ": " + std::strerror(errno));
  }
  char pid[16];
  const int length = std::snprintf(pid, sizeof pid, "%10d\n", static_cast<int>(::getpid()));
  if (::write(lock.get(), pid, static_cast<std::size_t>(length)) != length) {
    throw std::runtime_error("cannot write the lock of display " + display_);
  }
  listening_ = UniqueFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  const auto address = socketAddress(socketPath_);
  if (!listening_ ||
      ::bind(listening_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listening_.get(), 64) != 0) {
    const std::string error = std::strerror(errno);
    ::unlink(lockPath_.c_str());
    throw std::runtime_error("cannot listen on display " + display_ + ": " + error);
  }
  wake_ = UniqueFd(::eventfd(0, EFD_CLOEXEC));
  thread_ = std::thread([this] { serve(); });
}

XCountingProxy::~XCountingProxy() {
  stopping_ = true;
  const std::uint64_t one = 1;
  [[maybe_unused]] const auto written = ::write(wake_.get(), &one, sizeof one);
  thread_.join();
  ::unlink(socketPath_.c_str());
  ::unlink(lockPath_.c_str());
}

XCountingProxy::Counts XCountingProxy::counts() const {
  const std::lock_guard lock(mutex_);
  return counts_;
}

std::vector<XCountingProxy::Clock::time_point> XCountingProxy::roundTripTimes() const {
  const std::lock_guard lock(mutex_);
  return roundTripTimes_;
}

void XCountingProxy::serve() {
  std::list<Connection> connections;
  std::vector<std::uint8_t> buffer(64 * 1024);
  std::vector<pollfd> polled;
  while (!stopping_) {
    polled.assign({{wake_.get(), POLLIN, 0}, {listening_.get(), POLLIN, 0}});
    for (const auto& c : connections) {
      polled.push_back(
          {c.client.get(), static_cast<short>(POLLIN | (c.toClient.empty() ? 0 : POLLOUT)), 0});
      polled.push_back(
          {c.server.get(), static_cast<short>(POLLIN | (c.toServer.empty() ? 0 : POLLOUT)), 0});
    }
    if (::poll(polled.data(), polled.size(), -1) < 0) {
      continue;  // EINTR
    }
    if (polled[0].revents != 0) {
      break;
    }
    std::size_t index = 2;
    for (auto& c : connections) {
      const short clientEvents = polled[index++].revents;
      const short serverEvents = polled[index++].revents;
      // The client's bytes first: what the server sent in the meantime is not yet the
      // client's, and cannot be what it waited for.
      if (clientEvents & (POLLIN | POLLHUP | POLLERR)) {
        const auto bytes = receive(c.client.get(), buffer);
        if (!bytes) {
          c.open = false;
        } else if (!bytes->empty()) {
          const auto requests = c.stream.requests();
          const auto roundTrips = c.stream.roundTrips();
          c.stream.fromClient(*bytes);
          c.toServer.insert(c.toServer.end(), bytes->begin(), bytes->end());
          const auto now = Clock::now();
          const std::lock_guard lock(mutex_);
          counts_.requests += c.stream.requests() - requests;
          counts_.roundTrips += c.stream.roundTrips() - roundTrips;
          roundTripTimes_.insert(roundTripTimes_.end(), c.stream.roundTrips() - roundTrips, now);
        }
      }
      if (c.open && (serverEvents & (POLLIN | POLLHUP | POLLERR))) {
        const auto bytes = receive(c.server.get(), buffer);
        if (!bytes) {
          c.open = false;
        } else {
          c.stream.fromServer(*bytes);
          c.toClient.insert(c.toClient.end(), bytes->begin(), bytes->end());
        }
      }
      c.open = c.open && flush(c.server.get(), c.toServer) && flush(c.client.get(), c.toClient);
    }
    connections.remove_if([this](const Connection& c) {
      if (!c.open && c.stream.broken()) {
        const std::lock_guard lock(mutex_);
        ++counts_.unreadable;
      }
      return !c.open;
    });
    // Accepted last: a connection made now has no entry in this round's poll.
    if (polled[1].revents & POLLIN) {
      UniqueFd client(::accept4(listening_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
      UniqueFd server(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
      const auto address = socketAddress(serverPath_);
      // A local socket connects at once; only then is it made non-blocking.
      if (client && server &&
          ::connect(server.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) ==
              0 &&
          ::fcntl(server.get(), F_SETFL, O_NONBLOCK) == 0) {
        connections.push_back({std::move(client), std::move(server), {}, {}, {}, true});
        const std::lock_guard lock(mutex_);
        ++counts_.connections;
      }
    }
  }
}

}  // namespace sf::benchmark
