/*
 * Feeds hand-built X11 conversations into an XRequestStream and checks how many requests and round
 * trips it counts. Wire encodes the messages, a Conversation lists them as steps with the expected
 * counts, and play passes each step to the client or server side of a fresh stream. Each
 * conversation opens with the set-up and its reply, which count as neither. Requests carry no
 * number on the wire: the first after the set-up is 1, and replies, errors and events have to name
 * the number that follows from their place.
 */
#include "tools/benchmark/x_request_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace sf::benchmark {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Core protocol opcodes: GetProperty and QueryExtension are answered with a reply,
// ChangeWindowAttributes is not.
constexpr std::uint8_t getProperty = 20;
constexpr std::uint8_t changeWindowAttributes = 2;
constexpr std::uint8_t queryExtension = 98;

// Writes X11 messages in one byte order.
struct Wire {
  bool little = true;

  // Keeps only the low 16 bits of v. 0x1170 becomes 70 11 in little-endian order and 11 70 in
  // big-endian.
  void put16(Bytes& b, std::uint32_t v) const {
    if (little) {
      b.insert(b.end(), {std::uint8_t(v), std::uint8_t(v >> 8)});
    } else {
      b.insert(b.end(), {std::uint8_t(v >> 8), std::uint8_t(v)});
    }
  }
  // The order of the halves has to follow the byte order too: 70000 (0x11170) becomes 70 11 01 00,
  // or 00 01 11 70.
  void put32(Bytes& b, std::uint32_t v) const {
    if (little) {
      put16(b, v & 0xffff);
      put16(b, v >> 16);
    } else {
      put16(b, v >> 16);
      put16(b, v & 0xffff);
    }
  }

  // The client's set-up, with an authorisation name of 5 bytes and data of 16.
  Bytes setUp() const {
    // The first byte announces the byte order for everything after it, in both directions.
    Bytes b{std::uint8_t(little ? 'l' : 'B'), 0};
    put16(b, 11);
    put16(b, 0);
    put16(b, 5);
    put16(b, 16);
    put16(b, 0);
    // The 5-byte name is padded to 8 so that the data starts on a 4-byte boundary; with the
    // 12-byte header the message is 36 bytes.
    b.resize(b.size() + 8 + 16, 'x');
    return b;
  }
  Bytes setUpReply() const {
    Bytes b{1, 0};
    put16(b, 11);
    put16(b, 0);
    put16(b, 3);  // 12 more bytes
    b.resize(b.size() + 12, 0);
    return b;
  }
  // A request of `units` 4-byte units, in the BIG-REQUESTS form when `big`.
  Bytes request(std::uint8_t major, std::uint8_t minor = 0, std::uint32_t units = 6,
                bool big = false) const {
    Bytes b{major, minor};
    if (big) {
      // A zero 16-bit length says that a 32-bit one follows. That one counts the whole request,
      // its own 4 bytes included.
      put16(b, 0);
      put32(b, units);
      // The larger size keeps the 8 header bytes whole when `units` is 1, which would otherwise
      // cut the length field off.
      b.resize(std::max<std::size_t>(units * 4, b.size()), 0);
    } else {
      put16(b, units);
      b.resize(units * 4, 0);
    }
    return b;
  }
  Bytes queryExtensionRequest(const std::string& name) const {
    Bytes b{queryExtension, 0};
    // Two units of header plus the name rounded up: "RANDR" gives 2 + 2 = 4 units, so its 13 bytes
    // are padded to 16 below.
    put16(b, static_cast<std::uint32_t>(2 + (name.size() + 3) / 4));
    put16(b, static_cast<std::uint32_t>(name.size()));
    put16(b, 0);
    b.insert(b.end(), name.begin(), name.end());
    b.resize((b.size() + 3) / 4 * 4, 0);
    return b;
  }
  // A reply to request `sequence` with `extraUnits` after its 32 bytes; `major` the opcode a
  // QueryExtension reply gives (0: none).
  Bytes reply(std::uint32_t sequence, std::uint32_t extraUnits = 0, std::uint8_t major = 0) const {
    Bytes b{1, 0};
    put16(b, sequence & 0xffff);
    put32(b, extraUnits);
    // Bytes 8 and 9 of a QueryExtension reply: whether the extension is present, and its major
    // opcode.
    b.insert(b.end(), {std::uint8_t(major != 0), major});
    b.resize(32 + extraUnits * 4, 0);
    return b;
  }
  Bytes error(std::uint32_t sequence) const {
    Bytes b{0, 3};
    put16(b, sequence & 0xffff);
    b.resize(32, 0);
    return b;
  }
  // An event; a generic one (type 35) carries `extraUnits` more.
  Bytes event(std::uint8_t type, std::uint32_t sequence, std::uint32_t extraUnits = 0) const {
    // Bytes 4 to 7 hold a length only in a generic event; with 3 extra units it takes 44 bytes.
    Bytes b{type, 0};
    put16(b, sequence & 0xffff);
    put32(b, extraUnits);
    b.resize(32 + extraUnits * 4, 0);
    return b;
  }
};

// Puts several messages into one step, so that a single feed holds more than one message boundary.
Bytes join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const auto& p : parts) {
    all.insert(all.end(), p.begin(), p.end());
  }
  return all;
}

// A conversation: the client's bytes and the server's, in the order they passed.
struct Step {
  bool fromClient;
  Bytes bytes;
};

// Plays the steps whole, or a byte at a time (the counts must not depend on how the bytes
// were cut).
XRequestStream play(const std::vector<Step>& steps, bool byteByByte) {
  XRequestStream stream;
  for (const auto& step : steps) {
    const auto feed = [&](std::span<const std::uint8_t> bytes) {
      step.fromClient ? stream.fromClient(bytes) : stream.fromServer(bytes);
    };
    // Cut into single bytes, even a length field arrives in pieces, so the stream has to keep its
    // state between calls.
    if (byteByByte) {
      for (std::size_t i = 0; i < step.bytes.size(); ++i) {
        feed(std::span(step.bytes).subspan(i, 1));
      }
    } else {
      feed(step.bytes);
    }
  }
  return stream;
}

struct Conversation {
  const char* name;
  bool little;
  // Built from the wire of its byte order.
  std::vector<Step> (*steps)(const Wire&);
  std::uint64_t requests;
  std::uint64_t roundTrips;
};

const Conversation conversations[] = {
    {"a batch answered, then another", true,
     [](const Wire& w) -> std::vector<Step> {
       // Replies 1 and 3 have bodies of 80 and 4000 bytes, which must be skipped to find the next
       // message. Reply 3 leaves nothing due, so request 4 opens the second round trip.
       return {
           {true, w.setUp()},
           {false, w.setUpReply()},
           {true, join({w.request(getProperty), w.request(getProperty), w.request(getProperty)})},
           {false, join({w.reply(1, 20), w.reply(2), w.reply(3, 1000)})},
           {true, join({w.request(getProperty), w.request(getProperty)})},
           {false, join({w.reply(4), w.reply(5)})}};
     },
     5, 2},
    {"requests without a reply are no round trip", true,
     [](const Wire& w) -> std::vector<Step> {
       return {{true, w.setUp()},
               {false, w.setUpReply()},
               {true, join({w.request(changeWindowAttributes, 0, 4)})},
               {true, join({w.request(changeWindowAttributes, 0, 4)})}};
     },
     2, 0},
    {"a batch ending in a request without a reply", false,
     [](const Wire& w) -> std::vector<Step> {
       // Request 2 has a number but no answer to wait for: reply 1 ends the round trip, and
       // request 3 opens another. This is the one big-endian conversation.
       return {{true, w.setUp()},
               {false, w.setUpReply()},
               {true, join({w.request(getProperty), w.request(changeWindowAttributes, 0, 4)})},
               {false, w.reply(1)},
               {true, w.request(getProperty)},
               {false, w.reply(3)}};
     },
     3, 2},
    {"more sent while an answer is due belongs to the same round trip", true,
     [](const Wire& w) -> std::vector<Step> {
       // After reply 1, request 2 is still due, so request 3 joins the open round trip.
       return {{true, w.setUp()},
               {false, w.setUpReply()},
               {true, join({w.request(getProperty), w.request(getProperty)})},
               {false, w.reply(1)},
               {true, w.request(getProperty)},
               {false, join({w.reply(2), w.reply(3)})}};
     },
     3, 1},
    {"an event is no answer", true,
     [](const Wire& w) -> std::vector<Step> {
       // Both events name request 1. Taken for answers, they would make request 2 a new round trip
       // and the total 3.
       return {{true, w.setUp()},
               {false, w.setUpReply()},
               {true, w.request(getProperty)},
               {false, join({w.event(28, 1), w.event(35, 1, 3)})},
               {true, w.request(getProperty)},
               {false, join({w.reply(1), w.reply(2)})},
               {true, w.request(getProperty)}};
     },
     3, 2},
    {"an error answers", true,
     [](const Wire& w) -> std::vector<Step> {
       // If the error did not settle request 1, request 2 would join its round trip and the count
       // would be 1.
       return {{true, w.setUp()},
               {false, w.setUpReply()},
               {true, w.request(getProperty)},
               {false, w.error(1)},
               {true, w.request(getProperty)}};
     },
     2, 2},
    {"a big request's 32-bit length", true,
     [](const Wire& w) -> std::vector<Step> {
       // 70000 units do not fit a 16-bit length. All 280000 bytes must be passed over to find the
       // GetProperty behind them.
       return {{true, w.setUp()},
               {false, w.setUpReply()},
               {true,
                join({w.request(changeWindowAttributes, 0, 70000, true), w.request(getProperty)})}};
     },
     2, 1},
    {"RandR's SelectInput has no reply, its other requests have one", true,
     [](const Wire& w) -> std::vector<Step> {
       // The QueryExtension reply ties major opcode 140 to RANDR; minor 4 is SelectInput. Requests
       // 1, 3 and 5 each open a round trip.
       return {{true, w.setUp()},
               {false, w.setUpReply()},
               {true, w.queryExtensionRequest("RANDR")},
               {false, w.reply(1, 0, 140)},
               {true, w.request(140, 4, 3)},
               {true, w.request(140, 42, 3)},
               {false, w.reply(3)},
               {true, w.request(140, 4, 3)},
               {true, w.request(140, 42, 3)}};
     },
     5, 3},
    {"an extension never asked about is taken to reply", true,
     [](const Wire& w) -> std::vector<Step> {
       // Request 1 opens a round trip and request 2 joins it. Reply 2 has to settle both, or
       // request 3 would join as well and leave the count at 1.
       return {{true, w.setUp()},
               {false, w.setUpReply()},
               {true, w.request(140, 4, 3)},
               {true, w.request(140, 42, 3)},
               {false, w.reply(2)},
               {true, w.request(140, 42, 3)}};
     },
     3, 2},
};

TEST(XRequestStream, CountsRequestsAndRoundTripsHoweverTheBytesAreCut) {
  for (const auto& c : conversations) {
    for (const bool byteByByte : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (byteByByte ? ", a byte at a time" : ", whole"));
      const auto stream = play(c.steps(Wire{c.little}), byteByByte);
      EXPECT_FALSE(stream.broken());
      EXPECT_EQ(stream.requests(), c.requests);
      EXPECT_EQ(stream.roundTrips(), c.roundTrips);
    }
  }
}

// 70001 is 65536 + 4465, so the stream has to work out the full number from the requests it has
// counted. Only then does request 70002 open a second round trip.
TEST(XRequestStream, AnswersPastSixteenBitsOfSequenceNumbers) {
  const Wire w;
  std::vector<Step> steps{{true, w.setUp()}, {false, w.setUpReply()}};
  Bytes many;
  for (int i = 0; i < 70000; ++i) {
    const auto r = w.request(changeWindowAttributes, 0, 3);
    many.insert(many.end(), r.begin(), r.end());
  }
  steps.push_back({true, many});
  steps.push_back({true, w.request(getProperty)});  // request 70001
  // The reply carries 70001's low 16 bits: taken for 4465 it would leave 70001 unanswered.
  steps.push_back({false, w.reply(70001)});
  steps.push_back({true, w.request(getProperty)});
  const auto stream = play(steps, false);
  EXPECT_EQ(stream.requests(), 70002u);
  EXPECT_EQ(stream.roundTrips(), 2u);
}

TEST(XRequestStream, StopsAtALengthShorterThanTheHeader) {
  const Wire w;
  auto bad = w.request(getProperty, 0, 1, true);  // 32-bit length 1: less than its own header
  // Without a usable length the start of the next request is unknown, so neither the bad request
  // nor the one after it is counted.
  const auto stream = play({{true, w.setUp()},
                            {false, w.setUpReply()},
                            {true, w.request(getProperty)},
                            {true, bad},
                            {true, w.request(getProperty)}},
                           false);
  EXPECT_TRUE(stream.broken());
  EXPECT_EQ(stream.requests(), 1u);
}

}  // namespace
}  // namespace sf::benchmark
