// The window search. Input: one byte choosing the Settings process id (even: 812, odd: the
// next four bytes), then a value tree for the window list. Each value starts with a tag byte
// choosing nothing, an integer, a floating-point number, a boolean, a text, an array or a
// dictionary; numbers, texts and keys are mostly picked from tables of telling ones.

#include <bit>
#include <cmath>
#include <limits>
#include <optional>

#include "follower/window_search.h"
#include "fuzz/checks.h"

namespace sf::fuzz {

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
// Added to 812 below, this gives an id whose low 32 bits are those of 812, so a search that
// narrowed the owner would match it wrongly.
constexpr std::int64_t twoTo32 = std::int64_t{1} << 32;
constexpr std::int64_t twoTo53 = std::int64_t{1} << 53;

using Int32 = std::numeric_limits<std::int32_t>;
using Int64 = std::numeric_limits<std::int64_t>;

const std::int64_t integers[] = {
    812,          0,           300,     301,         -1,           twoTo32 + 812, Int32::min(),
    Int32::max(), twoTo32 / 2, twoTo53, twoTo53 + 1, Int64::min(), Int64::max(),
};
// With 2^32 + 812 and 2^63.
const double doubles[] = {
    812.0, 812.5, 0.0,    -0.0,         300.0,
    300.5, 301.0, nan,    inf,          -inf,
    -1.0,  1e300, 5e-324, 4294967308.0, 9223372036854775808.0,
};
const char* const keys[] = {"ownerPID", "layer", "bounds", "X", "Y", "Width", "Height", "name"};
const char* const texts[] = {"812", "0", "", "Width", "\xff\xfe"};

// Builds a value tree by recursive descent, taking each choice from the shared input. Any bytes
// decode to some tree: once they run out every tag reads as 0, which is the empty value, and the
// depth limit and node budget bound the rest.
class ValueDecoder {
 public:
  explicit ValueDecoder(Bytes& input) : input_(input) {}

  Value value(int depth = 0) {
    if (nodes_ == 0) {
      return {};
    }
    --nodes_;
    const std::uint8_t tag = input_.take();
    switch (tag % 8) {
      case 1:
        return integer();
      case 2:
        return floating();
      case 3:
        return (input_.take() & 1) != 0;
      case 4:
        return text();
      case 5: {
        Value::Array elements;
        // At the depth limit the count byte is still taken but the array stays empty.
        for (int n = input_.take() % 6; n > 0 && depth < maxDepth; --n) {
          elements.push_back(value(depth + 1));
        }
        return elements;
      }
      case 6:
      case 7: {
        Value::Dictionary members;
        for (int n = input_.take() % 6; n > 0 && depth < maxDepth; --n) {
          // The key is decoded in its own statement because an assignment evaluates its right side
          // first, which would take the value's bytes before the key's. A repeated key keeps the
          // later value.
          std::string name = key();
          members[std::move(name)] = value(depth + 1);
        }
        return members;
      }
      default:
        return {};
    }
  }

 private:
  static constexpr int maxDepth = 4;

  std::int64_t integer() {
    const std::uint8_t pick = input_.take();
    if (pick < std::size(integers)) {
      return integers[pick];
    }
    if (pick < 128) {
      return input_.takeRaw<std::int64_t>();
    }
    // A signed byte around 812, so 684 to 939: near misses of the default process id.
    return static_cast<std::int8_t>(input_.take()) + std::int64_t{812};
  }

  double floating() {
    const std::uint8_t pick = input_.take();
    if (pick < std::size(doubles)) {
      return doubles[pick];
    }
    if (pick < 128) {
      return input_.takeRaw<double>();
    }
    // Quarter steps from 268.0 to 331.75, on both sides of the width limit.
    return static_cast<std::int8_t>(input_.take()) * 0.25 + 300.0;
  }

  std::string text() {
    const std::uint8_t pick = input_.take();
    if (pick < std::size(texts)) {
      return texts[pick];
    }
    std::string raw;
    for (int n = pick % 8; n > 0; --n) {
      raw.push_back(static_cast<char>(input_.take()));
    }
    return raw;
  }

  std::string key() {
    const std::uint8_t pick = input_.take();
    // 240 is a multiple of the eight table entries, so each key gets 30 picks; the remaining 16
    // give other texts as keys.
    return pick < 240 ? keys[pick % std::size(keys)] : text();
  }

  Bytes& input_;
  // Shared by the whole tree, root included. Five children a level down to depth 4 would make 1 +
  // 5 + 25 + 125 + 625 = 781 values, so this limit can be reached before the depth limit stops
  // growth.
  int nodes_ = 512;
};

// The result points into the dictionary, so it must not outlive it. Null covers both a value that
// is no dictionary and an absent key.
const Value* memberOf(const Value& dictionary, const char* key) {
  const auto* members = dictionary.dictionary();
  if (members == nullptr) {
    return nullptr;
  }
  const auto found = members->find(key);
  return found == members->end() ? nullptr : &found->second;
}

// An integer or a floating-point number equal to the process id (a float equal to an
// integer is one without a fraction).
bool ownerIs(const Value& entry, platform::ProcessId pid) {
  const Value* owner = memberOf(entry, "ownerPID");
  if (owner == nullptr) {
    return false;
  }
  if (const auto* i = owner->integer()) {
    return *i == pid;
  }
  if (const auto* d = owner->floating()) {
    return *d == static_cast<double>(pid);
  }
  return false;
}

bool layerIsZero(const Value& entry) {
  const Value* layer = memberOf(entry, "layer");
  if (layer == nullptr) {
    return false;
  }
  if (const auto* i = layer->integer()) {
    return *i == 0;
  }
  if (const auto* d = layer->floating()) {
    // Negative zero compares equal and counts as layer 0; NaN does not.
    return *d == 0.0;
  }
  return false;
}

// True when a double holds the integer exactly: at most 53 significant bits.
bool fitsDouble(std::int64_t i) {
  // Negating in unsigned arithmetic keeps the smallest 64-bit integer from overflowing; its
  // magnitude 2^63 then shifts down to 1 and fits.
  std::uint64_t magnitude =
      i < 0 ? 0 - static_cast<std::uint64_t>(i) : static_cast<std::uint64_t>(i);
  while (magnitude != 0 && (magnitude & 1) == 0) {
    magnitude >>= 1;
  }
  // 2^53 + 1 is odd, so it is not shifted and fails; 2^53 itself shifts down to 1 and passes.
  return magnitude < (std::uint64_t{1} << 53);
}

std::optional<double> asDouble(const Value& v) {
  if (const auto* d = v.floating()) {
    return *d;
  }
  if (const auto* i = v.integer(); i != nullptr && fitsDouble(*i)) {
    return static_cast<double>(*i);
  }
  return std::nullopt;
}

// Bounds count when they are a dictionary of numbers, each exactly a double, whose "Width"
// is above 300.
bool boundsWideEnough(const Value& entry) {
  const Value* bounds = memberOf(entry, "bounds");
  if (bounds == nullptr || bounds->dictionary() == nullptr) {
    return false;
  }
  // Members under other keys count too: a text under "name" rejects the bounds. Passing this loop
  // is what lets the callers dereference asDouble without a test.
  for (const auto& member : *bounds->dictionary()) {
    if (!asDouble(member.second)) {
      return false;
    }
  }
  const Value* width = memberOf(*bounds, "Width");
  // Exactly 300 is too narrow, 300.5 is enough, and a NaN width fails the comparison.
  return width != nullptr && *asDouble(*width) > 300.0;
}

std::optional<Rect> expectedWindow(const Value& list, platform::ProcessId pid) {
  const auto* entries = list.array();
  if (entries == nullptr) {
    return std::nullopt;
  }
  // Checked over the whole list before the search, so a stray element after a matching window
  // still voids the result.
  for (const Value& entry : *entries) {
    if (entry.dictionary() == nullptr) {
      return std::nullopt;  // not a list of dictionaries: no window at all
    }
  }
  for (const Value& entry : *entries) {
    if (ownerIs(entry, pid) && layerIsZero(entry) && boundsWideEnough(entry)) {
      const Value& bounds = *memberOf(entry, "bounds");
      const Value* x = memberOf(bounds, "X");
      const Value* y = memberOf(bounds, "Y");
      const Value* height = memberOf(bounds, "Height");
      // The first entry that passes the three tests decides: if it lacks one of these, the search
      // ends without trying later entries.
      if (x == nullptr || y == nullptr || height == nullptr) {
        return std::nullopt;
      }
      return Rect{*asDouble(*x), *asDouble(*y), *asDouble(*memberOf(bounds, "Width")),
                  *asDouble(*height)};
    }
  }
  return std::nullopt;
}

// Compares bit patterns, so a NaN coordinate matches the same NaN, while 0.0 and -0.0 count as
// different.
bool same(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

}  // namespace

void checkWindowSearch(const std::uint8_t* data, std::size_t size) {
  Bytes input(data, size);
  const platform::ProcessId pid =
      (input.take() & 1) != 0 ? input.takeRaw<platform::ProcessId>() : 812;
  // Decoded after the process id, from the same cursor, so swapping the two would change what
  // existing inputs mean.
  const Value list = ValueDecoder(input).value();

  const auto expected = expectedWindow(list, pid);
  const auto found = findSettingsWindow(list, pid);
  // Must come before the comparison of bounds: it aborts on a mismatch, so expected holds a value
  // whenever found does.
  require(found.has_value() == expected.has_value(), "a window found wrongly or missed");
  if (found) {
    require(same(found->x, expected->x) && same(found->y, expected->y) &&
                same(found->width, expected->width) && same(found->height, expected->height),
            "the window's bounds read wrongly");
  }
}

}  // namespace sf::fuzz
