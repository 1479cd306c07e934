// RapidJSON is the one JSON library of the project; this file is the only place that speaks it
// for Values.
#include "platform/Json.h"

// RapidJSON 1.1's stack adds an offset to its null pointer before the first allocation:
// harmless, but undefined, and clang's UBSan (the fuzz builds) stops on it.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>
#include <string>
#include <utility>
#if defined(__clang__)  // the standard headers above stay outside the attribute
#pragma clang attribute push(__attribute__((no_sanitize("pointer-overflow"))), apply_to = function)
#endif
#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#if defined(__clang__)
#pragma clang attribute pop
#endif

namespace platform {

namespace {

// Deeper documents are refused: converting, merging, writing and destroying Values all recurse.
constexpr int kMaxDepth = 1024;

struct Converter {
  bool tooDeep = false;
  Value fromRapid(const rapidjson::Value& v, int depth);
};

Value Converter::fromRapid(const rapidjson::Value& v, int depth) {
  if ((v.IsArray() || v.IsObject()) && depth >= kMaxDepth) {
    tooDeep = true;
    return Value();
  }
  switch (v.GetType()) {
    case rapidjson::kNullType:
      return Value();
    case rapidjson::kFalseType:
      return Value(false);
    case rapidjson::kTrueType:
      return Value(true);
    case rapidjson::kStringType:
      return Value(std::string(v.GetString(), v.GetStringLength()));
    case rapidjson::kNumberType:
      if (v.IsInt64()) return Value(static_cast<int64_t>(v.GetInt64()));
      if (v.IsUint64()) return Value(static_cast<double>(v.GetUint64()));
      return Value(v.GetDouble());
    case rapidjson::kArrayType: {
      Value::Array a;
      a.reserve(v.Size());
      for (const auto& e : v.GetArray()) {
        a.push_back(fromRapid(e, depth + 1));
        if (tooDeep) break;
      }
      return Value(std::move(a));
    }
    case rapidjson::kObjectType: {
      Value::Dictionary d;
      for (const auto& m : v.GetObject()) {
        d[std::string(m.name.GetString(), m.name.GetStringLength())] =
            fromRapid(m.value, depth + 1);
        if (tooDeep) break;
      }
      return Value(std::move(d));
    }
  }
  return Value();
}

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
  rapidjson::Document doc;
  // Iterative: the reader's own recursion would overflow the stack on deep input.
  doc.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseFullPrecisionFlag>(text.data(),
                                                                                 text.size());
  if (doc.HasParseError()) {
    if (error) *error = rapidjson::GetParseError_En(doc.GetParseError());
    return std::nullopt;
  }
  Converter c;
  Value v = c.fromRapid(doc, 0);
  if (c.tooDeep) {
    if (error) *error = "nested deeper than " + std::to_string(kMaxDepth) + " levels";
    return std::nullopt;
  }
  return v;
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
