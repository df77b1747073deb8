#include "tools/benchmark/x_counting_proxy.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <vector>

#include "testing/x_client.h"
#include "testing/x_session.h"

namespace sf::benchmark {
namespace {

// The counting display in front of a real server, used by xcb as a follower uses it.
class XCountingProxyTest : public ::testing::Test {
 protected:
  test::XSession session_{{.windowManager = false}};
  XCountingProxy proxy_{session_.display()};
};

TEST_F(XCountingProxyTest, ForwardsBothWaysAndCountsABatchAsOneRoundTrip) {
  test::XClient direct(session_.display());
  direct.setProperty32(direct.root(), "_BENCHMARK_VALUE", "CARDINAL", {7, 8, 9});
  direct.sync();

  test::XClient counted(proxy_.display());
  const xcb_atom_t atom = counted.atom("_BENCHMARK_VALUE");  // a round trip of its own
  const auto before = proxy_.counts();
  std::vector<xcb_get_property_cookie_t> batch;
  for (int i = 0; i < 3; ++i) {
    batch.push_back(
        xcb_get_property(counted.get(), 0, counted.root(), atom, XCB_ATOM_CARDINAL, 0, 16));
  }
  for (const auto cookie : batch) {
    auto* reply = xcb_get_property_reply(counted.get(), cookie, nullptr);
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(xcb_get_property_value_length(reply), 12);
    std::free(reply);
  }
  const auto afterBatch = proxy_.counts();
  EXPECT_EQ(afterBatch.requests - before.requests, 3u);
  EXPECT_EQ(afterBatch.roundTrips - before.roundTrips, 1u);

  // A request without a reply is no round trip; the next that has one is.
  const std::uint32_t value = 1;
  xcb_change_property(counted.get(), XCB_PROP_MODE_REPLACE, counted.root(), atom, XCB_ATOM_CARDINAL,
                      32, 1, &value);
  counted.sync();
  const auto afterSync = proxy_.counts();
  EXPECT_EQ(afterSync.requests - afterBatch.requests, 2u);
  EXPECT_EQ(afterSync.roundTrips - afterBatch.roundTrips, 1u);
  EXPECT_EQ(direct.property32(direct.root(), "_BENCHMARK_VALUE"), std::vector<std::uint32_t>{1});
  EXPECT_EQ(proxy_.roundTripTimes().size(), afterSync.roundTrips);
  EXPECT_EQ(afterSync.connections, 1u);
  EXPECT_EQ(afterSync.unreadable, 0u);
}

}  // namespace
}  // namespace sf::benchmark
