// The property decoders on replies built in memory: what each gives for well-formed values,
// for values cut off by the bound read, and for replies that lie.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/x11/layers.h"
#include "platform/x11/properties/property_decoders.h"
#include "testing/property_reply.h"

namespace sf::platform::x11 {
namespace {

using test::PropertyReply;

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

TEST(PropertyDecoders, ClassName) {
  using namespace std::string_literals;
  const std::string longClass(maxClassBytes + 1, 'c');
  const struct {
    std::string name;
    PropertyReply reply;
    std::optional<std::string_view> expected;
  } cases[] = {
      {"instance and class", {XCB_ATOM_STRING, 8, "i\0com.example\0"s}, "com.example"},
      {"no final NUL", {XCB_ATOM_STRING, 8, "i\0com.example"s}, "com.example"},
      {"no class", {XCB_ATOM_STRING, 8, "instance"s}, std::nullopt},
      {"another type", {XCB_ATOM_ATOM, 8, "i\0c\0"s}, std::nullopt},
      {"longer than kept", {XCB_ATOM_STRING, 8, "i\0"s + longClass}, std::nullopt},
      {"cut off inside the class", {XCB_ATOM_STRING, 8, "i\0com.exa"s, 8}, std::nullopt},
      {"cut off after the class", {XCB_ATOM_STRING, 8, "i\0c\0more"s, 8}, "c"},
      {"claims more than it holds", {XCB_ATOM_STRING, 8, "i\0c\0"s, 0, 4000}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decodeClassName(c.reply.get()), c.expected);
  }
  EXPECT_EQ(decodeClassName(nullptr), std::nullopt);
}

TEST(PropertyDecoders, WindowTypeAndState) {
  const auto a = atoms();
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
    EXPECT_EQ(decodeTypeLayer(a, reply.get()), c.layer);
  }

  const auto state = PropertyReply::of32(XCB_ATOM_ATOM, {7, a._NET_WM_STATE_ABOVE, 8});
  EXPECT_EQ(decodeState(a, state.get()), (WindowState{false, true}));
  const auto hidden = PropertyReply::of32(XCB_ATOM_ATOM, {a._NET_WM_STATE_HIDDEN});
  EXPECT_EQ(decodeState(a, hidden.get()), (WindowState{true, false}));
  // Of another type: no state at all.
  const auto cardinals = PropertyReply::of32(XCB_ATOM_CARDINAL, {a._NET_WM_STATE_HIDDEN});
  EXPECT_EQ(decodeState(a, cardinals.get()), (WindowState{false, false}));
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
  const auto reply = PropertyReply::of32(XCB_ATOM_WINDOW, {5, 6, 5, 7, 6});
  EXPECT_EQ(decodeWindowList(reply.get(), false), (std::vector<xcb_window_t>{5, 6, 7}));
  EXPECT_EQ(decodeWindowList(reply.get(), true), (std::vector<xcb_window_t>{5, 7, 6}));
  EXPECT_TRUE(decodeWindowList(PropertyReply::of32(XCB_ATOM_CARDINAL, {5}).get(), false).empty());
  EXPECT_EQ(decodeWindow(PropertyReply::of32(XCB_ATOM_WINDOW, {9, 10}).get()), 9u);
  EXPECT_EQ(decodeWindow(PropertyReply::of32(XCB_ATOM_WINDOW, {}).get()), std::nullopt);
  EXPECT_EQ(decodeCardinals(PropertyReply::of32(XCB_ATOM_CARDINAL, {0, 25, 960, 575}).get()),
            (std::vector<std::uint32_t>{0, 25, 960, 575}));
}

}  // namespace
}  // namespace sf::platform::x11
