#include "tools/benchmark/process_memory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <vector>

namespace sf::benchmark {
namespace {

TEST(ProcessMemory, PrivateIsCleanAndDirtyTogether) {
  const char* rollup =
      "55d0c0000000-7ffd00000000 ---p 00000000 00:00 0    [rollup]\n"
      "Rss:                3016 kB\n"
      "Shared_Clean:       1900 kB\n"
      "Private_Clean:        36 kB\n"
      "Private_Dirty:      1080 kB\n"
      "Private_Hugetlb:       7 kB\n";
  EXPECT_EQ(privateKiBFrom(rollup), 1116);
  EXPECT_EQ(privateKiBFrom("Private_Clean: 36 kB\n"), std::nullopt);
  EXPECT_EQ(privateKiBFrom("Private_Clean: kB\nPrivate_Dirty: 4 kB\n"), std::nullopt);
}

TEST(ProcessMemory, GrowsWithWhatTheProcessWrites) {
  const auto before = privateKiB(getpid());
  ASSERT_TRUE(before);
  std::vector<char> written(8 << 20, 1);
  const auto after = privateKiB(getpid());
  ASSERT_TRUE(after);
  EXPECT_GE(*after - *before, 7 * 1024) << written[written.size() / 2];
}

}  // namespace
}  // namespace sf::benchmark
