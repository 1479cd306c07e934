// Value accessors; conversions are forgiving because Foundation callers test types loosely.
#include "platform/Value.h"

#include <cmath>
#include <cstdio>

namespace platform {

// Converts the stored variant by switching on type(), which casts the variant's index to the enum,
// so the two lists must keep the same order. Types a conversion does not cover give the caller's
// fallback, while find, stringFor and set treat the value as a dictionary.
bool Value::asBool(bool fallback) const {
  switch (type()) {
    case Type::Bool:
      return std::get<bool>(v_);
    case Type::Integer:
      return std::get<int64_t>(v_) != 0;
    case Type::Real:
      return std::get<double>(v_) != 0;
    default:
      return fallback;
  }
}

int64_t Value::asInteger(int64_t fallback) const {
  switch (type()) {
    case Type::Bool:
      return std::get<bool>(v_) ? 1 : 0;
    case Type::Integer:
      return std::get<int64_t>(v_);
    case Type::Real: {
      double d = std::get<double>(v_);
      // Casting a double outside int64_t's range is undefined, so the limit sits just below 2^63,
      // about 9.22e18. NaN and infinities also give the fallback; others lose their fraction, -2.7
      // giving -2.
      if (!std::isfinite(d) || d >= 9.2e18 || d <= -9.2e18) return fallback;
      return static_cast<int64_t>(d);
    }
    default:
      return fallback;
  }
}

double Value::asDouble(double fallback) const {
  switch (type()) {
    case Type::Bool:
      return std::get<bool>(v_) ? 1 : 0;
    case Type::Integer:
      return static_cast<double>(std::get<int64_t>(v_));
    case Type::Real:
      return std::get<double>(v_);
    default:
      return fallback;
  }
}

std::string Value::asString(const std::string& fallback) const {
  switch (type()) {
    case Type::String:
      return std::get<std::string>(v_);
    case Type::Integer:
      return std::to_string(std::get<int64_t>(v_));
    case Type::Real: {
      char buf[64];
      // 17 significant digits let the text read back as the same double, at the price of 0.1
      // appearing as 0.10000000000000001.
      snprintf(buf, sizeof buf, "%.17g", std::get<double>(v_));
      return buf;
    }
    default:
      return fallback;
  }
}

const Value* Value::find(const std::string& key) const {
  const Dictionary* d = dictionary();
  if (!d) return nullptr;
  auto it = d->find(key);
  // The pointer leads into this value's own map and is no longer valid once that entry is removed.
  return it == d->end() ? nullptr : &it->second;
}

std::optional<std::string> Value::stringFor(const std::string& key) const {
  const Value* v = find(key);
  if (!v || !v->isString()) return std::nullopt;
  return *v->string();
}

void Value::set(const std::string& key, Value value) {
  if (isNull()) v_ = Dictionary{};
  // A value that is neither null nor a dictionary is left unchanged, and the new member is
  // dropped.
  if (Dictionary* d = dictionary()) (*d)[key] = std::move(value);
}

}  // namespace platform
