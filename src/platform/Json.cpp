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

// Reads only the object's shape, keeping each member value's place in the text.
struct MemberSpans : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, MemberSpans> {
  explicit MemberSpans(std::string_view source) : text(source) {}
  std::string_view text;
  const rapidjson::MemoryStream* stream = nullptr;
  std::vector<JsonMember> members;
  size_t valueStart = 0;
  int depth = 0;
  bool notObject = false;
  bool tooDeep = false;

  size_t at() const { return stream->Tell(); }
  // `end`: where the value ends; a scalar's is told after it is read.
  bool value(size_t end) {
    if (depth == 0) {
      notObject = true;
      return false;
    }
    if (depth == 1) members.back().text.assign(text.substr(valueStart, end - valueStart));
    return true;
  }
  bool value() { return value(at()); }
  bool open(bool object) {
    if (depth == 0 && !object) {
      notObject = true;
      return false;
    }
    if (depth >= kMaxDepth) {
      tooDeep = true;
      return false;
    }
    ++depth;
    return true;
  }
  // The iterative reader tells a container's end before it takes the closing bracket.
  bool close() {
    --depth;
    return depth == 0 || value(at() + 1);
  }

  bool Default() { return value(); }
  bool RawNumber(const char*, rapidjson::SizeType, bool) { return value(); }
  bool String(const char*, rapidjson::SizeType, bool) { return value(); }
  bool Key(const char* name, rapidjson::SizeType length, bool) {
    if (depth != 1) return true;
    members.push_back({std::string(name, length), {}});
    // The value starts after the colon; the reader allows only these blanks around it.
    size_t i = at();
    auto blanks = [&] {
      while (i < text.size() &&
             (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
        ++i;
    };
    blanks();
    if (i < text.size() && text[i] == ':') ++i;
    blanks();
    valueStart = i;
    return true;
  }
  bool StartObject() { return open(true); }
  bool EndObject(rapidjson::SizeType) { return close(); }
  bool StartArray() { return open(false); }
  bool EndArray(rapidjson::SizeType) { return close(); }
};

// JSON's number grammar: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
bool isJsonNumber(std::string_view s) {
  size_t i = 0;
  auto digits = [&] {
    size_t from = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    return i > from;
  };
  if (i < s.size() && s[i] == '-') ++i;
  if (i < s.size() && s[i] == '0') {
    ++i;
  } else if (!(i < s.size() && s[i] >= '1' && s[i] <= '9') || !digits()) {
    return false;
  }
  if (i < s.size() && s[i] == '.' && (++i, !digits())) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (!digits()) return false;
  }
  return i == s.size();
}

std::optional<unsigned> hex4(std::string_view text, size_t at) {
  if (at + 4 > text.size()) return std::nullopt;
  unsigned v = 0;
  for (size_t i = at; i < at + 4; ++i) {
    char c = text[i];
    int d = c >= '0' && c <= '9'   ? c - '0'
            : c >= 'a' && c <= 'f' ? c - 'a' + 10
            : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                   : -1;
    if (d < 0) return std::nullopt;
    v = v * 16 + static_cast<unsigned>(d);
  }
  return v;
}

// A copy of `text` of the same length (places in it are places in `text`) that the reader takes
// as it should, or nothing when `text` needs none. The reader refuses a lone high surrogate
// escape and writes a lone low one as bytes that are not UTF-8: each becomes "\ufffd". With
// `anyNumber`, each number becomes a small one of its length, for the readers that check a
// number's grammar and not its value (the reader refuses some beyond a double's range itself).
// Only what the reader would read is changed: outside a string a backslash is an error already,
// and a run of number characters that is not one number is left for the reader to refuse.
std::optional<std::string> forReader(std::string_view text, bool anyNumber) {
  std::optional<std::string> out;
  auto put = [&](size_t at, std::string_view with) {
    if (!out) out.emplace(text);
    out->replace(at, with.size(), with);
  };
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (!inString) {
      if (c == '"') {
        inString = true;
      } else if (anyNumber && (c == '-' || (c >= '0' && c <= '9'))) {
        size_t end = i;
        while (end < text.size() && text[end] != '\0' && std::strchr("0123456789+-.eE", text[end]))
          ++end;
        size_t length = end - i;
        if (isJsonNumber(text.substr(i, length))) {
          put(i, length == 1   ? std::string("0")
                 : length == 2 ? std::string("10")
                               : "0." + std::string(length - 2, '0'));
        }
        i = end - 1;
      }
      continue;
    }
    if (c == '"') {
      inString = false;
      continue;
    }
    if (c != '\\') continue;
    if (i + 1 >= text.size() || text[i + 1] != 'u') {
      ++i;  // a one-character escape
      continue;
    }
    std::optional<unsigned> unit = hex4(text, i + 2);
    if (!unit) continue;  // the reader refuses it
    if (*unit >= 0xD800 && *unit <= 0xDBFF && i + 7 < text.size() && text[i + 6] == '\\' &&
        text[i + 7] == 'u') {
      std::optional<unsigned> low = hex4(text, i + 8);
      if (low && *low >= 0xDC00 && *low <= 0xDFFF) {
        i += 11;  // a pair
        continue;
      }
    }
    if (*unit >= 0xD800 && *unit <= 0xDFFF) put(i + 2, "fffd");
    i += 5;
  }
  return out;
}

// Runs the reader over the whole of `text`. Its stream reads a NUL byte as the end of the
// text, so a text that goes on after one is refused here as one with any other trailing byte.
template <unsigned kFlags, typename Handler>
rapidjson::ParseResult readWhole(std::string_view text, Handler& handler, bool anyNumber) {
  std::optional<std::string> mended = forReader(text, anyNumber);
  std::string_view source = mended ? std::string_view(*mended) : text;
  rapidjson::MemoryStream stream(source.data(), source.size());
  if constexpr (requires { handler.stream; }) handler.stream = &stream;
  rapidjson::Reader reader;
  rapidjson::ParseResult ok = reader.Parse<kFlags>(stream, handler);
  if (ok && stream.Tell() != source.size())
    ok.Set(rapidjson::kParseErrorDocumentRootNotSingular, stream.Tell());
  return ok;
}

// Iterative: the reader's own recursion would overflow the stack on deep input.
constexpr unsigned kReadFlags =
    rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag;
constexpr unsigned kCheckFlags = kReadFlags | rapidjson::kParseValidateEncodingFlag;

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

std::optional<Value> parseJson(std::string_view text, std::string* error, size_t* errorOffset) {
  Builder b;
  rapidjson::ParseResult ok = readWhole<kReadFlags>(text, b, false);
  // A handler that gives up (too deep, too big) ends the reading where it stands, too.
  if (errorOffset) *errorOffset = ok ? text.size() : ok.Offset();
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

std::optional<std::vector<JsonMember>> jsonObjectMembers(std::string_view text,
                                                         std::string* error) {
  MemberSpans spans(text);
  rapidjson::ParseResult ok = readWhole<kCheckFlags>(text, spans, true);
  if (ok) return std::move(spans.members);
  if (error) {
    *error = spans.notObject ? "not a JSON object"
             : spans.tooDeep ? "nested deeper than " + std::to_string(kMaxDepth) + " levels"
                             : rapidjson::GetParseError_En(ok.Code());
  }
  return std::nullopt;
}

bool isJsonText(std::string_view text) {
  rapidjson::BaseReaderHandler<> any;
  return !readWhole<kCheckFlags>(text, any, true).IsError();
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
