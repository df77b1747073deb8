/*
 * Reads a process's smaps_rollup from /proc into a string and adds up two of its kB figures. The
 * parsing works on plain text and needs no process; a file that cannot be opened leaves the text
 * empty, so neither field is found and the result is nothing.
 */
#include "process_memory.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <string>

namespace sf::benchmark {

namespace {

// The value of a "Name:   123 kB" line.
std::optional<long> field(std::string_view text, std::string_view name) {
  for (std::size_t start = 0; start < text.size();) {
    const auto end = std::min(text.find('\n', start), text.size());
    const auto line = text.substr(start, end - start);
    start = end + 1;
    // The colon has to follow the name at once, or a longer name with the same beginning would
    // match too.
    if (!line.starts_with(name) || line.size() == name.size() || line[name.size()] != ':') {
      continue;
    }
    const auto digits = line.find_first_of("0123456789", name.size());
    long value = 0;
    if (digits == std::string_view::npos ||
        std::from_chars(line.data() + digits, line.data() + line.size(), value).ec != std::errc{}) {
      return std::nullopt;
    }
    return value;
  }
  return std::nullopt;
}

}  // namespace

std::optional<long> privateKiBFrom(std::string_view smapsRollup) {
  const auto clean = field(smapsRollup, "Private_Clean");
  const auto dirty = field(smapsRollup, "Private_Dirty");
  if (!clean || !dirty) {
    return std::nullopt;
  }
  return *clean + *dirty;
}

std::optional<long> privateKiB(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::ostringstream text;
  text << in.rdbuf();
  return privateKiBFrom(text.str());
}

}  // namespace sf::benchmark
