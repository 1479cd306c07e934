// RapidJSON is the one JSON library of the project; this file is the only place that speaks it
// for Values.
#include "platform/Json.h"

// RapidJSON 1.1's stack adds an offset to its null pointer before the first allocation:
// harmless, but undefined, and clang's UBSan (the fuzz builds) stops on it.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>
#include <string>
#include <utility>
#include <vector>
#if defined(__clang__)  // the standard headers above stay outside the attribute
#pragma clang attribute push(__attribute__((no_sanitize("pointer-overflow"))), apply_to = function)
#endif
#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#if defined(__clang__)
#pragma clang attribute pop
#endif

namespace platform {

namespace {

// Deeper documents are refused: converting, merging, writing and destroying Values all recurse.
constexpr int kMaxDepth = 1024;

// Builds Values straight from the reader's events. Numbers arrive as their text and are read
// here: strtod rounds correctly, so a real survives being written and read again (the reader's
// own fast path does not, and its precise path is undefined for a zero with a large exponent).
struct Builder : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Builder> {
  struct Frame {
    Value value;
    std::string key;
  };
  std::vector<Frame> stack;
  std::optional<Value> root;
  bool tooDeep = false;
  bool tooBig = false;

  bool add(Value v) {
    if (stack.empty()) {
      root = std::move(v);
      return true;
    }
    Frame& top = stack.back();
    if (auto* a = top.value.array())
      a->push_back(std::move(v));
    else
      (*top.value.dictionary())[top.key] = std::move(v);
    return true;
  }
  bool open(Value container) {
    if (stack.size() >= static_cast<size_t>(kMaxDepth)) {
      tooDeep = true;
      return false;
    }
    stack.push_back({std::move(container), {}});
    return true;
  }
  bool close() {
    Value v = std::move(stack.back().value);
    stack.pop_back();
    return add(std::move(v));
  }

  bool Null() { return add(Value()); }
  bool Bool(bool b) { return add(Value(b)); }
  bool RawNumber(const char* text, rapidjson::SizeType length, bool) {
    auto v = number(std::string(text, length));
    if (!v) {
      tooBig = true;
      return false;
    }
    return add(std::move(*v));
  }
  bool String(const char* text, rapidjson::SizeType length, bool) {
    return add(Value(std::string(text, length)));
  }
  bool StartObject() { return open(Value(Value::Dictionary{})); }
  bool Key(const char* text, rapidjson::SizeType length, bool) {
    stack.back().key.assign(text, length);
    return true;
  }
  bool EndObject(rapidjson::SizeType) { return close(); }
  bool StartArray() { return open(Value(Value::Array{})); }
  bool EndArray(rapidjson::SizeType) { return close(); }

  // Whole numbers that fit 64 bits stay integers, as Foundation keeps them; the rest are reals.
  // A number beyond a double's range is refused, as the reader's own conversion refuses it: as
  // an infinity it could not be written back.
  static std::optional<Value> number(const std::string& text) {
    bool whole = text.find_first_of(".eE") == std::string::npos && text != "-0";
    if (whole) {
      errno = 0;
      char* end = nullptr;
      long long i = std::strtoll(text.c_str(), &end, 10);
      if (errno == 0 && end && *end == '\0') return Value(static_cast<int64_t>(i));
    }
    errno = 0;
    double d = std::strtod(text.c_str(), nullptr);
    if (errno == ERANGE && std::isinf(d)) return std::nullopt;
    return Value(d);
  }
};

template <typename Writer>
void write(Writer& w, const Value& v) {
  switch (v.type()) {
    case Value::Type::Null:
      w.Null();
      break;
    case Value::Type::Bool:
      w.Bool(v.asBool());
      break;
    case Value::Type::Integer:
      w.Int64(v.asInteger());
      break;
    case Value::Type::Real: {
      double d = v.asDouble();
      if (std::isfinite(d)) {
        w.Double(d);
      } else {
        w.Null();
      }
      break;
    }
    case Value::Type::String:
      w.String(v.string()->data(), static_cast<rapidjson::SizeType>(v.string()->size()));
      break;
    case Value::Type::Data:
      w.String(v.data()->bytes.data(), static_cast<rapidjson::SizeType>(v.data()->bytes.size()));
      break;
    case Value::Type::Array:
      w.StartArray();
      for (const auto& e : *v.array()) write(w, e);
      w.EndArray();
      break;
    case Value::Type::Dictionary:
      w.StartObject();
      for (const auto& [k, e] : *v.dictionary()) {
        w.Key(k.data(), static_cast<rapidjson::SizeType>(k.size()));
        write(w, e);
      }
      w.EndObject();
      break;
  }
}

}  // namespace

std::optional<Value> parseJson(std::string_view text, std::string* error) {
  Builder b;
  rapidjson::Reader reader;
  rapidjson::MemoryStream stream(text.data(), text.size());
  // Iterative: the reader's own recursion would overflow the stack on deep input.
  constexpr unsigned kFlags =
      rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag;
  rapidjson::ParseResult ok = reader.Parse<kFlags>(stream, b);
  if (b.tooDeep) {
    if (error) *error = "nested deeper than " + std::to_string(kMaxDepth) + " levels";
    return std::nullopt;
  }
  if (b.tooBig) {
    if (error) *error = rapidjson::GetParseError_En(rapidjson::kParseErrorNumberTooBig);
    return std::nullopt;
  }
  if (!ok || !b.root) {
    if (error) *error = rapidjson::GetParseError_En(ok.Code());
    return std::nullopt;
  }
  return std::move(b.root);
}

std::string writeJson(const Value& value, bool pretty) {
  rapidjson::StringBuffer buf;
  if (pretty) {
    rapidjson::PrettyWriter<rapidjson::StringBuffer> w(buf);
    w.SetIndent(' ', 2);
    write(w, value);
  } else {
    rapidjson::Writer<rapidjson::StringBuffer> w(buf);
    write(w, value);
  }
  return std::string(buf.GetString(), buf.GetSize());
}

bool isValidJsonObject(const Value& value) {
  if (!value.isArray() && !value.isDictionary()) return false;
  struct Check {
    static bool ok(const Value& v) {
      switch (v.type()) {
        case Value::Type::Data:
          return false;
        case Value::Type::Real:
          return std::isfinite(v.asDouble());
        case Value::Type::Array:
          for (const auto& e : *v.array())
            if (!ok(e)) return false;
          return true;
        case Value::Type::Dictionary:
          for (const auto& [k, e] : *v.dictionary())
            if (!ok(e)) return false;
          return true;
        default:
          return true;
      }
    }
  };
  return Check::ok(value);
}

}  // namespace platform
