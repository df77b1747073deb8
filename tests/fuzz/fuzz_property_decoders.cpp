// libFuzzer entry point: see checkPropertyDecoders.

#include <cstddef>
#include <cstdint>

#include "fuzz/checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  sf::fuzz::checkPropertyDecoders(data, size);
  return 0;
}
