// The property decoders on replies built in memory: what each gives for well-formed values,
// for values cut short by the length first asked for, and for replies that lie.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/x11/layers.h"
#include "platform/x11/properties/property_decoders.h"

namespace sf::platform::x11 {
namespace {

// A GetProperty reply as the server lays it out: the 32-byte fixed part, then the value.
// `claimedValues` overrides the value_len it claims.
class PropertyReply {
 public:
  // value_len counts items of the format's size, while length counts 4-byte units rounded up: 14
  // bytes in format 8 give a value_len of 14 and a length of 4. Format 0 is counted in bytes,
  // which avoids dividing by zero. claimedValues changes only value_len, so length still matches
  // the bytes held.
  PropertyReply(xcb_atom_t type, std::uint8_t format, std::string_view value,
                std::uint32_t bytesAfter = 0, std::optional<std::uint32_t> claimedValues = {}) {
    xcb_get_property_reply_t header{};
    header.response_type = 1;
    header.format = format;
    header.type = type;
    header.bytes_after = bytesAfter;
    header.value_len = claimedValues.value_or(
        static_cast<std::uint32_t>(value.size() / (format == 0 ? 1 : format / 8)));
    header.length = static_cast<std::uint32_t>((value.size() + 3) / 4);
    // Kept in 32-bit words, so the reply is aligned as xcb's own buffers are.
    words_.resize((sizeof header + value.size() + 3) / 4);
    std::memcpy(words_.data(), &header, sizeof header);
    if (!value.empty()) {  // an empty value's data() may be null, which memcpy may not take
      std::memcpy(reinterpret_cast<char*>(words_.data()) + sizeof header, value.data(),
                  value.size());
    }
  }
  // The view covers the vector's own bytes, and the constructor copies them, so values may be a
  // temporary.
  static PropertyReply of32(xcb_atom_t type, const std::vector<std::uint32_t>& values,
                            std::uint32_t bytesAfter = 0) {
    return {type, 32,
            std::string_view(reinterpret_cast<const char*>(values.data()), 4 * values.size()),
            bytesAfter};
  }

  // Points into words_: a temporary reply can be decoded within one expression, but a pointer kept
  // longer would dangle.
  const xcb_get_property_reply_t* get() const {
    return reinterpret_cast<const xcb_get_property_reply_t*>(words_.data());
  }

 private:
  std::vector<std::uint32_t> words_;
};

// Made-up, distinct atom numbers, so no connection is needed. The tests use 999, 1, 7 and 8 as
// atoms that match none of these.
xcb_ewmh_connection_t atoms() {
  xcb_ewmh_connection_t a{};
  a._NET_WM_WINDOW_TYPE_DESKTOP = 101;
  a._NET_WM_WINDOW_TYPE_DOCK = 102;
  a._NET_WM_WINDOW_TYPE_NORMAL = 103;
  a._NET_WM_WINDOW_TYPE_TOOLTIP = 104;
  a._NET_WM_STATE_HIDDEN = 201;
  a._NET_WM_STATE_ABOVE = 202;
  return a;
}

// A result has two levels. An empty Decoded means the cut reply cannot settle the answer and must
// be read again; a Decoded holding an empty optional means it is settled that there is no class. A
// bare std::nullopt gives the first, hence the spelled-out empty optional for the second.
TEST(PropertyDecoders, ClassName) {
  using namespace std::string_literals;
  const std::string longClass(maxClassBytes + 1, 'c');
  // The s suffix keeps the NUL bytes inside the literals. When cut is true, a NUL after the class
  // shows it is complete, so "c" is accepted although 8 more bytes wait. When cut is false, the
  // end of the value ends the class as well.
  const struct {
    std::string name;
    PropertyReply reply;
    bool cut;
    Decoded<std::optional<std::string_view>> expected;
  } cases[] = {
      {"instance and class", {XCB_ATOM_STRING, 8, "i\0com.example\0"s}, false, "com.example"},
      {"no final NUL", {XCB_ATOM_STRING, 8, "i\0com.example"s}, false, "com.example"},
      {"no class", {XCB_ATOM_STRING, 8, "instance"s}, false, std::optional<std::string_view>()},
      {"another type", {XCB_ATOM_ATOM, 8, "i\0c\0"s}, false, std::optional<std::string_view>()},
      {"longer than kept",
       {XCB_ATOM_STRING, 8, "i\0"s + longClass},
       false,
       std::optional<std::string_view>()},
      {"cut inside the class: read again",
       {XCB_ATOM_STRING, 8, "i\0com.exa"s, 8},
       true,
       std::nullopt},
      {"cut after the class", {XCB_ATOM_STRING, 8, "i\0c\0more"s, 8}, true, "c"},
      {"claims more than it holds",
       {XCB_ATOM_STRING, 8, "i\0c\0"s, 0, 4000},
       false,
       std::optional<std::string_view>()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decodeClassName(c.reply.get(), c.cut), c.expected);
  }
  // No reply at all counts as settled, with no class, not as a reason to read again.
  EXPECT_EQ(decodeClassName(nullptr, false),
            Decoded<std::optional<std::string_view>>(std::optional<std::string_view>()));
}

TEST(PropertyDecoders, WindowTypeAndState) {
  const auto a = atoms();
  // Unknown types such as 999 are passed over, and an empty list gives the normal layer. An empty
  // layer is an answer in itself: a desktop window has none.
  const struct {
    std::vector<std::uint32_t> types;
    std::optional<std::int16_t> layer;
  } types[] = {
      {{}, normalLayer},
      {{999, a._NET_WM_WINDOW_TYPE_DOCK}, dockLayer},  // the first known type decides
      {{a._NET_WM_WINDOW_TYPE_TOOLTIP, a._NET_WM_WINDOW_TYPE_NORMAL}, tooltipLayer},
      {{a._NET_WM_WINDOW_TYPE_DESKTOP}, std::nullopt},
  };
  for (const auto& c : types) {
    const auto reply = PropertyReply::of32(XCB_ATOM_ATOM, c.types);
    EXPECT_EQ(decodeTypeLayer(a, reply.get(), false),
              Decoded<std::optional<std::int16_t>>(c.layer));
  }
  // Cut short: read again at full length.
  EXPECT_EQ(decodeTypeLayer(a, PropertyReply::of32(XCB_ATOM_ATOM, {1}, 4).get(), true),
            Decoded<std::optional<std::int16_t>>());

  const auto state = PropertyReply::of32(XCB_ATOM_ATOM, {7, a._NET_WM_STATE_ABOVE, 8});
  EXPECT_EQ(decodeState(a, state.get(), false), (WindowState{false, true}));
  const auto hidden = PropertyReply::of32(XCB_ATOM_ATOM, {a._NET_WM_STATE_HIDDEN});
  EXPECT_EQ(decodeState(a, hidden.get(), false), (WindowState{true, false}));
  // HIDDEN was found, yet a cut list gives no answer, since the atoms still unread could include
  // ABOVE.
  EXPECT_EQ(decodeState(a, hidden.get(), true), std::nullopt);
  // Of another type: no state at all.
  const auto cardinals = PropertyReply::of32(XCB_ATOM_CARDINAL, {a._NET_WM_STATE_HIDDEN});
  EXPECT_EQ(decodeState(a, cardinals.get(), false), (WindowState{false, false}));
}

TEST(PropertyDecoders, FrameExtents) {
  // All or nothing: unless there are exactly four values, each at most maxFrameExtent, all four
  // come back as zero.
  const struct {
    std::vector<std::uint32_t> values;
    std::array<std::uint16_t, 4> expected;
  } cases[] = {
      {{1, 2, 20, 3}, {1, 2, 20, 3}},
      {{1, 2, maxFrameExtent, 3}, {1, 2, maxFrameExtent, 3}},
      {{1, 2, maxFrameExtent + 1, 3}, {0, 0, 0, 0}},
      {{1, 2, 3}, {0, 0, 0, 0}},
      {{1, 2, 3, 4, 5}, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decodeFrameExtents(PropertyReply::of32(XCB_ATOM_CARDINAL, c.values).get()),
              c.expected);
  }
}

TEST(PropertyDecoders, WindowListsKeepEachWindowOnceAtTheRightEnd) {
  // With false the first place of a repeated window is kept, with true the last, so 5 6 5 7 6
  // becomes 5 6 7 or 5 7 6.
  const auto reply = PropertyReply::of32(XCB_ATOM_WINDOW, {5, 6, 5, 7, 6});
  EXPECT_EQ(decodeWindowList(reply.get(), false), (std::vector<xcb_window_t>{5, 6, 7}));
  EXPECT_EQ(decodeWindowList(reply.get(), true), (std::vector<xcb_window_t>{5, 7, 6}));
  // Compares with the raw list, repeats included, so a list already stripped of repeats does not
  // match.
  EXPECT_TRUE(sameWindowList(reply.get(), {5, 6, 5, 7, 6}));
  EXPECT_FALSE(sameWindowList(reply.get(), {5, 6, 7}));
  EXPECT_TRUE(decodeWindowList(PropertyReply::of32(XCB_ATOM_CARDINAL, {5}).get(), false).empty());
  EXPECT_EQ(decodeWindow(PropertyReply::of32(XCB_ATOM_WINDOW, {9, 10}).get()), 9u);
  EXPECT_EQ(decodeWindow(PropertyReply::of32(XCB_ATOM_WINDOW, {}).get()), std::nullopt);
  EXPECT_EQ(decodeCardinals(PropertyReply::of32(XCB_ATOM_CARDINAL, {0, 25, 960, 575}).get()),
            (std::vector<std::uint32_t>{0, 25, 960, 575}));
}

}  // namespace
}  // namespace sf::platform::x11
