#include "testing/fake_x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace sf::test {

namespace {

constexpr int dripIntervalMs = 100;

// Binds the abstract name X clients try first for display `number`; -1 when it is taken.
int listenOnDisplay(int number) {
  const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    throw std::runtime_error("socket failed");
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // An abstract name starts with a NUL byte.
  std::memcpy(address.sun_path + 1, path.c_str(), path.size());
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 ||
      ::listen(fd, 64) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void put16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t value, bool bigEndian) {
  bytes[at + (bigEndian ? 1 : 0)] = static_cast<std::uint8_t>(value & 0xff);
  bytes[at + (bigEndian ? 0 : 1)] = static_cast<std::uint8_t>(value >> 8);
}

// What the server sends in answer to a set-up request in this byte order ('B' or 'l').
std::vector<std::uint8_t> answer(FakeXServer::Behaviour behaviour, bool bigEndian) {
  using Behaviour = FakeXServer::Behaviour;
  std::vector<std::uint8_t> bytes(8, 0);
  switch (behaviour) {
    case Behaviour::silent:
      return {};
    case Behaviour::drip:
    case Behaviour::hugeSetUp:
      // Success, protocol 11.0, and 65535 four-byte units of set-up data to follow.
      bytes[0] = 1;
      put16(bytes, 2, 11, bigEndian);
      put16(bytes, 6, 0xffff, bigEndian);
      return bytes;
    case Behaviour::refuse:
    case Behaviour::authenticate: {
      const std::string_view reason = FakeXServer::reason;
      const std::size_t length = reason.size();
      const std::size_t padded = (length + 3) / 4 * 4;
      if (behaviour == Behaviour::refuse) {
        bytes[0] = 0;
        bytes[1] = static_cast<std::uint8_t>(length);
        put16(bytes, 2, 11, bigEndian);
      } else {
        bytes[0] = 2;
      }
      put16(bytes, 6, static_cast<std::uint16_t>(padded / 4), bigEndian);
      // Sized first, then copied: g++ -O3 warns (wrongly) on an insert from a literal.
      bytes.resize(8 + padded, 0);
      std::copy(reason.begin(), reason.end(), bytes.begin() + 8);
      return bytes;
    }
  }
  return {};
}

struct Client {
  int fd = -1;
  std::vector<std::uint8_t> reply;  // what is still to be sent
  bool requested = false;           // the client's set-up request has begun to arrive
};

}  // namespace

FakeXServer::FakeXServer(Behaviour behaviour) : behaviour_(behaviour) {
  for (int n = 5000 + static_cast<int>(::getpid() % 1000); listener_ < 0; ++n) {
    if (n > 9999) {
      throw std::runtime_error("no free display number for a fake server");
    }
    // A real server on this number would hold its lock file or its socket file.
    const std::string number = std::to_string(n);
    if (std::filesystem::exists("/tmp/.X" + number + "-lock") ||
        std::filesystem::exists("/tmp/.X11-unix/X" + number)) {
      continue;
    }
    listener_ = listenOnDisplay(n);
    display_ = ":" + number;
  }
  int wake[2];
  if (::pipe2(wake, O_CLOEXEC) != 0) {
    ::close(listener_);
    throw std::runtime_error("pipe failed");
  }
  wakeRead_ = wake[0];
  wakeWrite_ = wake[1];
  thread_ = std::thread([this] { serve(); });
}

FakeXServer::~FakeXServer() {
  const char stop = 's';
  while (::write(wakeWrite_, &stop, 1) < 0 && errno == EINTR) {
  }
  thread_.join();
  ::close(wakeRead_);
  ::close(wakeWrite_);
  ::close(listener_);
}

void FakeXServer::serve() {
  std::vector<Client> clients;
  for (;;) {
    std::vector<pollfd> fds{{wakeRead_, POLLIN, 0}, {listener_, POLLIN, 0}};
    for (const Client& client : clients) {
      fds.push_back({client.fd, POLLIN, 0});
    }
    // Woken at least at every drip.
    if (::poll(fds.data(), fds.size(), dripIntervalMs) < 0 && errno != EINTR) {
      break;
    }
    if ((fds[0].revents & POLLIN) != 0) {
      break;
    }
    for (std::size_t i = 0; i < clients.size(); ++i) {
      Client& client = clients[i];
      if ((fds[i + 2].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
        continue;
      }
      std::uint8_t buffer[4096];
      const ssize_t count = ::read(client.fd, buffer, sizeof buffer);
      if (count == 0 || (count < 0 && errno != EAGAIN && errno != EINTR)) {
        ::close(client.fd);
        client.fd = -1;  // the client is gone
      } else if (count > 0 && !client.requested) {
        client.requested = true;
        client.reply = answer(behaviour_, buffer[0] == 'B');
        if (behaviour_ != Behaviour::drip && !client.reply.empty()) {
          // Small enough for the socket's buffer: one write sends it whole.
          (void)::write(client.fd, client.reply.data(), client.reply.size());
          client.reply.clear();
        }
      }
    }
    std::erase_if(clients, [](const Client& c) { return c.fd < 0; });
    if (behaviour_ == Behaviour::drip) {
      // The header first, then zeros: the announced data never comes to an end.
      for (Client& client : clients) {
        if (!client.requested) {
          continue;
        }
        const std::uint8_t next = client.reply.empty() ? 0 : client.reply.front();
        if (::write(client.fd, &next, 1) == 1 && !client.reply.empty()) {
          client.reply.erase(client.reply.begin());
        }
      }
    }
    if ((fds[1].revents & POLLIN) != 0) {
      const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd >= 0) {
        clients.push_back({fd, {}, false});
        ++accepted_;
      }
    }
  }
  for (const Client& client : clients) {
    ::close(client.fd);
  }
}

}  // namespace sf::test
