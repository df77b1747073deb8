/*
 * Checks how monitorsFromReply turns the raw bytes of a RandR GetMonitors reply into rectangles,
 * without an X server. Each case describes its monitors as plain structs, ReplyBytes lays them out
 * in memory as a reply, and the test compares the decoded rectangles in order. The claimed count,
 * length and output numbers can differ from the bytes held, so replies that contradict themselves
 * are covered too.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/x11/monitors.h"

namespace sf::platform::x11 {
namespace {

struct Monitor {
  std::int16_t x, y;
  std::uint16_t width, height;
  bool primary = false;
  std::uint16_t outputsClaimed = 0;  // the count the server writes
  std::uint16_t outputsSent = 0;     // how many output ids follow it in the bytes
};

// A GetMonitors reply as the server would lay it out: the 32-byte fixed part, then each
// monitor's 24-byte record followed by its output ids. `lengthUnits` overrides the length the
// reply claims (4-byte units after the fixed part); `count` the number of monitors it claims.
class ReplyBytes {
 public:
  ReplyBytes(const std::vector<Monitor>& monitors, std::optional<std::uint32_t> count = {},
             std::optional<std::uint32_t> lengthUnits = {}) {
    std::vector<std::uint8_t> bytes(sizeof(xcb_randr_get_monitors_reply_t), 0);
    for (const Monitor& m : monitors) {
      xcb_randr_monitor_info_t info{};
      info.primary = m.primary ? 1 : 0;
      info.nOutput = m.outputsClaimed;
      info.x = m.x;
      info.y = m.y;
      info.width = m.width;
      info.height = m.height;
      const auto* raw = reinterpret_cast<const std::uint8_t*>(&info);
      bytes.insert(bytes.end(), raw, raw + sizeof info);
      // Only the ids sent take up room, so with 100 claimed and 1 sent the record promises 400
      // bytes and 4 follow.
      bytes.insert(bytes.end(), 4 * std::size_t{m.outputsSent}, 0x11);
    }
    // Records are 24 bytes and ids 4, so the division below is exact: two monitors without outputs
    // give 48 bytes, a length of 12.
    const std::size_t after = bytes.size() - sizeof(xcb_randr_get_monitors_reply_t);
    xcb_randr_get_monitors_reply_t header{};
    header.response_type = 1;
    header.length = lengthUnits.value_or(static_cast<std::uint32_t>(after / 4));
    header.nMonitors = count.value_or(static_cast<std::uint32_t>(monitors.size()));
    // The header goes in last, over the zeros kept for it at the front, because its length depends
    // on the records.
    std::memcpy(bytes.data(), &header, sizeof header);
    // Kept in 32-bit words, so the reply is aligned as xcb's own buffers are.
    words_.resize((bytes.size() + 3) / 4);
    std::memcpy(words_.data(), bytes.data(), bytes.size());
  }

  // Points into words_, so it is valid only while this object lives; each Case holds its
  // ReplyBytes by value.
  const xcb_randr_get_monitors_reply_t& reply() const {
    return *reinterpret_cast<const xcb_randr_get_monitors_reply_t*>(words_.data());
  }

 private:
  std::vector<std::uint32_t> words_;
};

struct Case {
  std::string name;
  ReplyBytes reply;
  std::vector<Rect> expected;
};

const Monitor left{0, 0, 800, 600};
const Monitor right{800, 0, 1024, 768};
const Rect leftRect{0, 0, 800, 600};
const Rect rightRect{800, 0, 1024, 768};

TEST(MonitorsFromReply, TakesWhatArrivedPrimaryFirst) {
  Monitor rightPrimary = right;
  rightPrimary.primary = true;
  Monitor leftPrimary = left;
  leftPrimary.primary = true;
  // One zero side is enough to be left out, whatever the height.
  Monitor empty{-5, -5, 0, 300};
  Monitor leftWithOutputs = left;
  leftWithOutputs.outputsClaimed = leftWithOutputs.outputsSent = 2;
  Monitor leftClaimingMore = left;
  leftClaimingMore.outputsClaimed = 100;
  leftClaimingMore.outputsSent = 1;
  const Monitor negative{-1024, -768, 1024, 768};

  // Lengths count 4-byte units: 6 units are 24 bytes, just the left record, while 5 units are 20
  // bytes and end inside it. In the last case the left monitor itself is dropped, as its claimed
  // outputs run past the end, and nothing after it is taken.
  const Case cases[] = {
      {"no primary: the server's order", ReplyBytes({left, right}), {leftRect, rightRect}},
      {"the primary moves first", ReplyBytes({left, rightPrimary}), {rightRect, leftRect}},
      {"two flagged: the first of them",
       ReplyBytes({leftPrimary, rightPrimary}),
       {leftRect, rightRect}},
      {"an empty monitor is no monitor", ReplyBytes({empty, right}), {rightRect}},
      {"outputs are stepped over", ReplyBytes({leftWithOutputs, right}), {leftRect, rightRect}},
      {"negative coordinates", ReplyBytes({negative}), {{-1024, -768, 1024, 768}}},
      {"no monitor", ReplyBytes({}), {}},
      {"a count beyond the bytes: what arrived",
       ReplyBytes({left, right}, 5),
       {leftRect, rightRect}},
      {"a length shorter than the records: what it covers",
       ReplyBytes({left, right}, std::nullopt, 6),
       {leftRect}},
      {"a length that cuts a record: none of it", ReplyBytes({left}, std::nullopt, 5), {}},
      {"outputs claimed beyond the bytes: stops there", ReplyBytes({leftClaimingMore, right}), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Rect> got = monitorsFromReply(c.reply.reply());
    // A mismatch ends the whole test here, since the loop below indexes both lists by got's size.
    ASSERT_EQ(got.size(), c.expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].x, c.expected[i].x);
      EXPECT_EQ(got[i].y, c.expected[i].y);
      EXPECT_EQ(got[i].width, c.expected[i].width);
      EXPECT_EQ(got[i].height, c.expected[i].height);
    }
  }
}

}  // namespace
}  // namespace sf::platform::x11
