#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace sf::platform {

// Splits a byte stream into lines. A line ends at a line feed; a carriage return right
// before it is removed too, any other carriage return is kept. Memory stays bounded by
// maxLineLength plus one read chunk: a longer line is cut to its first maxLineLength bytes
// and the rest of it is skipped.
class LineReader {
 public:
  // Reads up to `size` bytes into `buffer`; returns the count, 0 at end, negative on error.
  using Source = std::function<long(char* buffer, std::size_t size)>;

  static constexpr std::size_t maxLineLength = 64 * 1024;
  static constexpr std::size_t chunkSize = 4096;

  explicit LineReader(Source source) : source_(std::move(source)) {}

  // The next line, or nothing at end of input or on a read error. A last line without a
  // line feed is returned before the end is reported.
  std::optional<std::string> next();

 private:
  bool fill();

  Source source_;
  std::string pending_;       // the last chunk read, never more than chunkSize bytes
  std::size_t position_ = 0;  // first byte of pending_ not yet handed out
  bool ended_ = false;
};

}  // namespace sf::platform
