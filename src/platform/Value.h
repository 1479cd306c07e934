// The dynamic value that Foundation code passes as `id`: null marker, booleans, numbers, text,
// bytes, arrays and dictionaries. JSON, property lists and keyed archives all read and write it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace platform {

class Value {
 public:
  using Array = std::vector<Value>;
  using Dictionary = std::map<std::string, Value>;
  // Raw bytes (NSData); distinct from text.
  struct Data {
    std::string bytes;
    bool operator==(const Data&) const = default;
  };
  enum class Type { Null, Bool, Integer, Real, String, Data, Array, Dictionary };

  Value() = default;  // the null marker (NSNull)
  Value(std::nullptr_t) {}
  Value(bool b) : v_(b) {}
  Value(int i) : v_(static_cast<int64_t>(i)) {}
  Value(int64_t i) : v_(i) {}
  Value(uint32_t i) : v_(static_cast<int64_t>(i)) {}
  Value(double d) : v_(d) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(Data d) : v_(std::move(d)) {}
  Value(Array a) : v_(std::move(a)) {}
  Value(Dictionary d) : v_(std::move(d)) {}

  Type type() const { return static_cast<Type>(v_.index()); }
  bool isNull() const { return type() == Type::Null; }
  bool isBool() const { return type() == Type::Bool; }
  bool isInteger() const { return type() == Type::Integer; }
  bool isReal() const { return type() == Type::Real; }
  bool isNumber() const { return isInteger() || isReal(); }
  bool isString() const { return type() == Type::String; }
  bool isData() const { return type() == Type::Data; }
  bool isArray() const { return type() == Type::Array; }
  bool isDictionary() const { return type() == Type::Dictionary; }

  // Checked accessors: the wrong type gives the fallback, never an exception.
  bool asBool(bool fallback = false) const;
  int64_t asInteger(int64_t fallback = 0) const;
  double asDouble(double fallback = 0) const;
  std::string asString(const std::string& fallback = {}) const;  // numbers give their text

  const std::string* string() const { return std::get_if<std::string>(&v_); }
  const Data* data() const { return std::get_if<Data>(&v_); }
  const Array* array() const { return std::get_if<Array>(&v_); }
  Array* array() { return std::get_if<Array>(&v_); }
  const Dictionary* dictionary() const { return std::get_if<Dictionary>(&v_); }
  Dictionary* dictionary() { return std::get_if<Dictionary>(&v_); }

  // Dictionary member, or null when this is not a dictionary or lacks the key.
  const Value* find(const std::string& key) const;
  // Dictionary member text; empty optional when absent or not text.
  std::optional<std::string> stringFor(const std::string& key) const;
  // Makes this a dictionary if it is null, then sets the key.
  void set(const std::string& key, Value value);

  bool operator==(const Value&) const = default;

 private:
  std::variant<std::monostate, bool, int64_t, double, std::string, Data, Array, Dictionary> v_;
};

}  // namespace platform
