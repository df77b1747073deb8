#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace sf {

// A loosely typed value as a window server hands it over: the window list is a list of
// dictionaries whose members may hold anything. Integers and floating-point numbers stay
// distinct so that readers can tell 812 from 812.5 and from a string.
//
// A value never changes once made, so copies of a list or a dictionary share one store: a
// backend can keep the list it built and hand out copies of it tick after tick for the price
// of a reference count.
class Value {
 public:
  using Array = std::vector<Value>;
  using Dictionary = std::map<std::string, Value, std::less<>>;

  Value() = default;  // nothing
  Value(std::int64_t i) : data_(i) {}
  Value(int i) : data_(static_cast<std::int64_t>(i)) {}
  Value(double d) : data_(d) {}
  Value(bool b) : data_(b) {}
  Value(std::string s) : data_(std::move(s)) {}
  Value(const char* s) : data_(std::string(s)) {}
  Value(Array a) : data_(std::make_shared<Array>(std::move(a))) {}
  Value(Dictionary d) : data_(std::make_shared<Dictionary>(std::move(d))) {}

  const std::int64_t* integer() const { return std::get_if<std::int64_t>(&data_); }
  const double* floating() const { return std::get_if<double>(&data_); }
  const bool* boolean() const { return std::get_if<bool>(&data_); }
  const std::string* string() const { return std::get_if<std::string>(&data_); }
  const Array* array() const { return shared<Array>(); }
  const Dictionary* dictionary() const { return shared<Dictionary>(); }

  // The member `key` of a dictionary; nothing when this is no dictionary or lacks it.
  const Value* member(std::string_view key) const;

  // The number as a double, when it is a number that a double holds exactly.
  std::optional<double> exactDouble() const;
  // The number as a signed 64-bit integer, when it is a number without a fraction that
  // lies in that range (a floating-point 812.0 counts, 812.5 does not).
  std::optional<std::int64_t> exactInteger() const;

  // The list's own store, to change in place, when this is a list whose store no copy
  // shares (so no reader can see the change); nothing otherwise. For the one who made it.
  Array* unsharedArray();
  // The same for a dictionary.
  Dictionary* unsharedDictionary();

  // Equal in kind and content (a shared store compares by what it holds).
  friend bool operator==(const Value& a, const Value& b);

 private:
  template <typename T>
  T* unshared() {
    auto* store = std::get_if<std::shared_ptr<T>>(&data_);
    return store != nullptr && store->use_count() == 1 ? store->get() : nullptr;
  }

  template <typename T>
  const T* shared() const {
    const auto* store = std::get_if<std::shared_ptr<T>>(&data_);
    return store != nullptr ? store->get() : nullptr;
  }

  std::variant<std::monostate, std::int64_t, double, bool, std::string, std::shared_ptr<Array>,
               std::shared_ptr<Dictionary>>
      data_;
};

}  // namespace sf
