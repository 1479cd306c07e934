// Shared drivers for the bundle and codec suites: a bundle owner, a message encoder fed by field
// name and a decoder that records every callback call.
#pragma once

#include <stdint.h>
#include <string.h>

#include <map>
#include <string>
#include <variant>
#include <vector>

#include "schema/BundleBuilder.h"
#include "schema/schema.h"

namespace schematest {

struct Bundle {
  explicit Bundle(const std::string& bytes) : s(schema_create(bytes.data(), int(bytes.size()))) {}
  ~Bundle() { schema_release(s); }
  Bundle(const Bundle&) = delete;
  Bundle& operator=(const Bundle&) = delete;
  struct schema_type* type(const char* name) const {
    return schema_type(s, name);
  }
  schema* s;
};

inline bool valid(const std::string& bytes) {
  schema* s = schema_create(bytes.data(), int(bytes.size()));
  schema_release(s);
  return s != nullptr;
}

// One type "T" with the given fields.
inline std::string oneType(const std::vector<FieldSpec>& fields) {
  return buildBundle({{"T", fields}});
}

// ---- encode driver: a field's value by name; ints pick their width as the script module does.
using Val = std::variant<int64_t, bool, std::string, std::vector<int64_t>, std::vector<bool>,
                         std::vector<std::string>>;
using Msg = std::map<std::string, Val>;

inline int msgCallback(schema_field_args* a) {
  const Msg& m = *static_cast<const Msg*>(a->ud);
  auto it = m.find(a->name);
  if (it == m.end()) return 0;
  auto putInt = [&](int64_t v) {
    if (v >= INT32_MIN && v <= INT32_MAX) {
      int32_t v32 = int32_t(v);
      memcpy(a->value, &v32, 4);
      return 4;
    }
    memcpy(a->value, &v, 8);
    return 8;
  };
  auto putText = [&](const std::string& s) {
    if (int(s.size()) > a->length) return -1;
    memcpy(a->value, s.data(), s.size());
    return int(s.size());
  };
  const Val& v = it->second;
  if (a->index == 0) {
    if (auto* i = std::get_if<int64_t>(&v)) return putInt(*i);
    if (auto* b = std::get_if<bool>(&v)) return putInt(*b ? 1 : 0);
    return putText(std::get<std::string>(v));
  }
  size_t i = size_t(a->index - 1);
  if (auto* ia = std::get_if<std::vector<int64_t>>(&v))
    return i < ia->size() ? putInt((*ia)[i]) : 0;
  if (auto* ba = std::get_if<std::vector<bool>>(&v)) return i < ba->size() ? putInt((*ba)[i]) : 0;
  auto& sa = std::get<std::vector<std::string>>(v);
  return i < sa.size() ? putText(sa[i]) : 0;
}

inline std::string encode(const struct schema_type* t, const Msg& m, int size = 1024) {
  std::string buf(size_t(size), '\xEE');
  int r = schema_encode(t, buf.data(), size, msgCallback, const_cast<Msg*>(&m));
  return r < 0 ? "FAIL" : toHex(buf.substr(0, size_t(r)));
}

// ---- decode recorder: every callback call as text.
struct Calls {
  std::vector<std::string> seen;
  int refuse = 0;  // result for string-like values
};

inline int recordCallback(schema_field_args* a) {
  auto* c = static_cast<Calls*>(a->ud);
  std::string v;
  if (!a->value) {
    v = "default";
  } else if (a->type == SCHEMA_TYPE_INTEGER || a->type == SCHEMA_TYPE_BOOLEAN) {
    v = std::to_string(*static_cast<int64_t*>(a->value));
  } else {
    v = "'" + std::string(static_cast<char*>(a->value), size_t(a->length)) + "'";
  }
  c->seen.push_back(std::string(a->name) + "[" + std::to_string(a->index) + "]=" + v);
  return c->refuse;
}

inline int decode(const struct schema_type* t, const std::string& bytes, Calls* calls) {
  return schema_decode(t, bytes.data(), int(bytes.size()), recordCallback, calls);
}

using Strings = std::vector<std::string>;

}  // namespace schematest
