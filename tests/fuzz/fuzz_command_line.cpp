// libFuzzer entry point: see checkCommandLine.

#include <cstddef>
#include <cstdint>

#include "fuzz/checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  sf::fuzz::checkCommandLine(data, size);
  return 0;
}
