#include "tools/benchmark/process_memory.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>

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
  // Pages of a mapping of its own: an allocator (a sanitizer's above all) may hand out memory
  // that the process had already written.
  constexpr std::size_t size = 8 << 20;
  const auto before = privateKiB(getpid());
  ASSERT_TRUE(before);
  void* pages = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(pages, MAP_FAILED);
  std::memset(pages, 1, size);
  const auto after = privateKiB(getpid());
  ::munmap(pages, size);
  ASSERT_TRUE(after);
  EXPECT_GE(*after - *before, 7 * 1024);
}

}  // namespace
}  // namespace sf::benchmark
