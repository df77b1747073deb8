#pragma once

// One client's connection to an X server, read as it passes through: how many requests the
// client sent, and how many times it had to wait for the server.
//
// The client's bytes are the connection set-up (12 bytes with the lengths of the
// authorisation's name and data, then both, each padded to 4 bytes) and then requests: an
// opcode, a byte of data, a length in 4-byte units counting the header; a length of 0 (the
// BIG-REQUESTS form) puts a 32-bit length after the header. The server's bytes are the set-up
// reply (8 bytes, the length of the rest in 4-byte units at byte 6) and then 32-byte errors,
// replies (the length of what follows the 32 bytes at byte 4) and events (32 bytes, or more
// for a generic event, type 35, with its length at byte 4). Replies and errors carry the
// low 16 bits of the sequence number of the request they answer; the n-th request of the
// connection is sequence number n.
//
// A round trip is a request that expects a reply, sent when every earlier request that
// expects one had been answered (its reply or an error, with the sequence number of the
// request or a later one, had come from the server). The requests sent after it while an
// answer is still due belong to it: a batch of any length is one round trip, each batch sent
// after the client had what it asked for starts another. A client that stalls in the middle
// of a batch until the server has answered all it sent so far starts another round trip with
// the rest, as it then waits as one that asked twice would.
//
// Which requests expect a reply: the core requests that have one (a fixed list), and of the
// extensions every request but the few that are known to have none (RandR's SelectInput,
// XKB's SelectEvents). Which major opcode names which extension is learnt from the client's
// QueryExtension requests and their replies.

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace sf::benchmark {

class XRequestStream {
 public:
  // The bytes in the order the client sent them.
  void fromClient(std::span<const std::uint8_t> bytes);
  // The bytes in the order the server sent them.
  void fromServer(std::span<const std::uint8_t> bytes);

  std::uint64_t requests() const { return requests_; }
  std::uint64_t roundTrips() const { return roundTrips_; }
  // A stream it could not read (a length of less than the header's): from then on it counts
  // nothing more.
  bool broken() const { return broken_; }

 private:
  // A message of one direction, gathered until its first bytes are there and then skipped.
  struct Framing {
    std::vector<std::uint8_t> head;  // the first bytes of the current message
    std::size_t skip = 0;            // bytes of the current message still to pass over
  };

  void takeRequest(const std::vector<std::uint8_t>& head);
  void takeAnswer(std::uint16_t sequence, const std::vector<std::uint8_t>& head, bool reply);
  bool expectsReply(std::uint8_t major, std::uint8_t minor) const;
  std::uint16_t u16(const std::uint8_t* at) const;
  std::uint32_t u32(const std::uint8_t* at) const;

  bool littleEndian_ = true;
  bool clientSetUpDone_ = false;
  bool serverSetUpDone_ = false;
  bool broken_ = false;
  Framing client_;
  Framing server_;

  std::uint64_t requests_ = 0;  // also the sequence number of the last request
  std::uint64_t roundTrips_ = 0;
  std::uint64_t lastExpectingReply_ = 0;  // the last request that expects a reply
  std::uint64_t answered_ = 0;            // the latest request answered
  // QueryExtension requests not yet answered, by sequence number, and what they learnt.
  std::map<std::uint64_t, std::string> extensionQueries_;
  std::map<std::uint8_t, std::string> extensions_;  // by major opcode
};

}  // namespace sf::benchmark
