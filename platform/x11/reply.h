#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>

namespace sf::platform::x11 {

// Every reply starts with a fixed 32-byte part; its `length` field counts the 4-byte units that
// follow it.
inline constexpr std::size_t replyHeaderBytes = 32;

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};

// A reply from the server, freed with it.
template <class T>
using Reply = std::unique_ptr<T, FreeDeleter>;

// Takes ownership of a reply and keeps it only when the server sent at least the fixed part
// of its structure: a short reply would otherwise be read past its end.
template <class T>
Reply<T> takeReply(T* raw) {
  Reply<T> reply(raw);
  if (reply && replyHeaderBytes + 4 * static_cast<std::size_t>(reply->length) < sizeof(T)) {
    reply.reset();
  }
  return reply;
}

}  // namespace sf::platform::x11
