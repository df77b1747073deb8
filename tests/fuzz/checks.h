#pragma once

// Properties checked on arbitrary bytes. Each check decodes the bytes into an input for one
// part of the program, runs the real code on it, compares the outcome with an account of it
// written here independently, and aborts with a message when they differ. The libFuzzer
// targets and the test that replays the committed corpora call the same checks.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace sf::fuzz {

void checkCommandLine(const std::uint8_t* data, std::size_t size);
void checkControlInput(const std::uint8_t* data, std::size_t size);
void checkWindowSearch(const std::uint8_t* data, std::size_t size);
void checkPlacement(const std::uint8_t* data, std::size_t size);
// On X11 only.
void checkPropertyDecoders(const std::uint8_t* data, std::size_t size);

// Writes the failed property to standard error and aborts, so that the fuzzer keeps the
// input and the replay test fails.
[[noreturn]] void fail(const std::string& what);

inline void require(bool condition, const char* what) {
  if (!condition) {
    fail(what);
  }
}

// The input bytes, consumed from the front. Past the end every byte reads as 0.
class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool empty() const { return size_ == 0; }

  std::uint8_t take() {
    if (size_ == 0) {
      return 0;
    }
    --size_;
    return *data_++;
  }

  // sizeof(T) bytes as the object representation of a T (any bit pattern, NaNs included).
  template <typename T>
  T takeRaw() {
    unsigned char bytes[sizeof(T)];
    for (auto& b : bytes) {
      b = take();
    }
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
  }

  std::string rest() {
    std::string text(reinterpret_cast<const char*>(data_), size_);
    data_ += size_;
    size_ = 0;
    return text;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

}  // namespace sf::fuzz
