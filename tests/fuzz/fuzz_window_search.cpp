// libFuzzer entry point: see checkWindowSearch.

#include <cstddef>
#include <cstdint>

#include "fuzz/checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  sf::fuzz::checkWindowSearch(data, size);
  return 0;
}
