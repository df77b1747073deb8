#include "x_request_stream.h"

#include <algorithm>
#include <optional>

namespace sf::benchmark {

namespace {

// Enough of a request for its opcodes and the name in a QueryExtension; enough of a reply for
// what a QueryExtension's says.
constexpr std::size_t clientHeadBytes = 40;
constexpr std::size_t serverHeadBytes = 32;

constexpr std::uint8_t queryExtension = 98;
constexpr std::uint8_t firstExtensionOpcode = 128;
constexpr std::uint8_t errorType = 0;
constexpr std::uint8_t replyType = 1;
constexpr std::uint8_t genericEventType = 35;

// The core requests that have a reply, by opcode.
constexpr std::uint8_t coreWithReply[] = {
    3,  14, 15, 16, 17, 20, 21, 23, 26, 31, 38, 39,  40,  43,  44,  47,  48,  49,  50,  52,
    73, 83, 84, 85, 86, 87, 91, 92, 97, 98, 99, 101, 103, 106, 108, 110, 116, 117, 118, 119};

// Extension requests that have no reply, by the extension's name and the minor opcode.
struct NoReply {
  const char* extension;
  std::uint8_t minor;
};
constexpr NoReply extensionWithoutReply[] = {{"RANDR", 4}, {"XKEYBOARD", 1}};

std::size_t padded(std::size_t n) {
  return (n + 3) / 4 * 4;
}

// Gathers each message's first bytes, hands them on once its length is known and they are
// there, and passes over the rest. `length` gives the message's length from its first bytes:
// nothing while it needs more, 0 for a length that cannot be.
template <typename Length, typename Take>
bool frame(std::vector<std::uint8_t>& head, std::size_t& skip, std::span<const std::uint8_t> bytes,
           std::size_t headBytes, Length length, Take take) {
  std::size_t i = 0;
  for (;;) {
    if (skip > 0) {
      const std::size_t n = std::min(skip, bytes.size() - i);
      skip -= n;
      i += n;
      if (skip > 0) {
        return true;
      }
    }
    const auto total = length(head);
    if (total && *total == 0) {
      return false;
    }
    if (total && head.size() >= std::min(*total, headBytes)) {
      take(head);
      skip = *total - head.size();
      head.clear();
      continue;
    }
    if (i == bytes.size()) {
      return true;
    }
    head.push_back(bytes[i++]);
  }
}

}  // namespace

std::uint16_t XRequestStream::u16(const std::uint8_t* at) const {
  return littleEndian_ ? static_cast<std::uint16_t>(at[0] | at[1] << 8)
                       : static_cast<std::uint16_t>(at[0] << 8 | at[1]);
}

std::uint32_t XRequestStream::u32(const std::uint8_t* at) const {
  const std::uint32_t low = u16(at);
  const std::uint32_t high = u16(at + 2);
  return littleEndian_ ? (high << 16 | low) : (low << 16 | high);
}

void XRequestStream::fromClient(std::span<const std::uint8_t> bytes) {
  if (broken_) {
    return;
  }
  const auto length = [this](const std::vector<std::uint8_t>& head) -> std::optional<std::size_t> {
    if (!clientSetUpDone_) {
      if (head.size() < 12) {
        return std::nullopt;
      }
      littleEndian_ = head[0] == 'l';
      return 12 + padded(u16(&head[6])) + padded(u16(&head[8]));
    }
    if (head.size() < 4) {
      return std::nullopt;
    }
    if (const std::size_t units = u16(&head[2]); units > 0) {
      return units * 4;
    }
    if (head.size() < 8) {
      return std::nullopt;
    }
    const std::size_t units = u32(&head[4]);
    return units < 2 ? 0 : units * 4;
  };
  broken_ = !frame(client_.head, client_.skip, bytes, clientHeadBytes, length,
                   [this](const std::vector<std::uint8_t>& head) {
                     if (clientSetUpDone_) {
                       takeRequest(head);
                     }
                     clientSetUpDone_ = true;
                   });
}

void XRequestStream::fromServer(std::span<const std::uint8_t> bytes) {
  if (broken_) {
    return;
  }
  const auto length = [this](const std::vector<std::uint8_t>& head) -> std::optional<std::size_t> {
    if (head.size() < 8) {
      return std::nullopt;
    }
    if (!serverSetUpDone_) {
      return 8 + std::size_t{u16(&head[6])} * 4;
    }
    const std::uint8_t type = head[0] & 0x7f;
    if (type == replyType || type == genericEventType) {
      return 32 + std::size_t{u32(&head[4])} * 4;
    }
    return 32;
  };
  broken_ = !frame(server_.head, server_.skip, bytes, serverHeadBytes, length,
                   [this](const std::vector<std::uint8_t>& head) {
                     const std::uint8_t type = head[0] & 0x7f;
                     if (serverSetUpDone_ && (type == errorType || type == replyType)) {
                       takeAnswer(u16(&head[2]), head, type == replyType);
                     }
                     serverSetUpDone_ = true;
                   });
}

void XRequestStream::takeRequest(const std::vector<std::uint8_t>& head) {
  ++requests_;
  const std::uint8_t major = head[0];
  if (major == queryExtension && head.size() >= 8) {
    const std::size_t nameLength = u16(&head[4]);
    if (head.size() >= 8 + nameLength) {
      extensionQueries_[requests_] =
          std::string(reinterpret_cast<const char*>(head.data()) + 8, nameLength);
    }
  }
  if (!expectsReply(major, head[1])) {
    return;
  }
  if (answered_ >= lastExpectingReply_) {
    ++roundTrips_;
  }
  lastExpectingReply_ = requests_;
}

void XRequestStream::takeAnswer(std::uint16_t sequence, const std::vector<std::uint8_t>& head,
                                bool reply) {
  // The latest request with these low 16 bits: no client has 65536 requests unanswered.
  const std::uint64_t behind = static_cast<std::uint16_t>(requests_ - sequence);
  if (behind > requests_) {
    return;
  }
  const std::uint64_t request = requests_ - behind;
  answered_ = std::max(answered_, request);
  const auto query = extensionQueries_.find(request);
  if (reply && query != extensionQueries_.end() && head.size() >= 10 && head[8] != 0) {
    extensions_[head[9]] = query->second;
  }
  // Answered or past: a query answered by an error learns nothing.
  extensionQueries_.erase(extensionQueries_.begin(), extensionQueries_.upper_bound(request));
}

bool XRequestStream::expectsReply(std::uint8_t major, std::uint8_t minor) const {
  if (major < firstExtensionOpcode) {
    return std::find(std::begin(coreWithReply), std::end(coreWithReply), major) !=
           std::end(coreWithReply);
  }
  const auto extension = extensions_.find(major);
  if (extension == extensions_.end()) {
    return true;
  }
  return std::none_of(
      std::begin(extensionWithoutReply), std::end(extensionWithoutReply),
      [&](const NoReply& n) { return extension->second == n.extension && minor == n.minor; });
}

}  // namespace sf::benchmark
