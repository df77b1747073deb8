/*
 * Reports a broken property on standard error, then ends the process.
 */
#include "fuzz/checks.h"

#include <cstdio>
#include <cstdlib>

namespace sf::fuzz {

void fail(const std::string& what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
  std::abort();
}

}  // namespace sf::fuzz
