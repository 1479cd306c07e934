// libplist conversion. Dates and UIDs have no Value form: dates become seconds, UIDs integers.
#include "platform/Plist.h"

#include <plist/plist.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace platform {

namespace {

Value fromNode(plist_t node, int depth) {
  if (!node || depth > 512) return Value();
  switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
      uint8_t b = 0;
      plist_get_bool_val(node, &b);
      return Value(b != 0);
    }
    case PLIST_UINT: {
      uint64_t u = 0;
      plist_get_uint_val(node, &u);
      return Value(static_cast<int64_t>(u));
    }
    case PLIST_REAL: {
      double d = 0;
      plist_get_real_val(node, &d);
      return Value(d);
    }
    case PLIST_STRING: {
      // By pointer and length: libplist aborts copying a string with a zero byte inside.
      uint64_t len = 0;
      const char* s = plist_get_string_ptr(node, &len);
      return Value(std::string(s ? s : "", s ? len : 0));
    }
    case PLIST_DATA: {
      char* d = nullptr;
      uint64_t len = 0;
      plist_get_data_val(node, &d, &len);
      Value::Data data{std::string(d ? d : "", d ? len : 0)};
      free(d);
      return Value(std::move(data));
    }
    case PLIST_DATE: {
      int32_t sec = 0, usec = 0;
      plist_get_date_val(node, &sec, &usec);
      return Value(sec + usec / 1e6);
    }
    case PLIST_UID: {
      uint64_t u = 0;
      plist_get_uid_val(node, &u);
      return Value(static_cast<int64_t>(u));
    }
    case PLIST_ARRAY: {
      Value::Array a;
      uint32_t n = plist_array_get_size(node);
      for (uint32_t i = 0; i < n; ++i)
        a.push_back(fromNode(plist_array_get_item(node, i), depth + 1));
      return Value(std::move(a));
    }
    case PLIST_DICT: {
      Value::Dictionary d;
      plist_dict_iter it = nullptr;
      plist_dict_new_iter(node, &it);
      for (;;) {
        char* key = nullptr;
        plist_t item = nullptr;
        plist_dict_next_item(node, it, &key, &item);
        if (!key) break;
        d[key] = fromNode(item, depth + 1);
        free(key);
      }
      free(it);
      return Value(std::move(d));
    }
    default:
      return Value();
  }
}

plist_t toNode(const Value& v) {
  switch (v.type()) {
    case Value::Type::Null:
      return plist_new_string("");
    case Value::Type::Bool:
      return plist_new_bool(v.asBool());
    case Value::Type::Integer: {
      int64_t i = v.asInteger();
      return i >= 0 ? plist_new_uint(static_cast<uint64_t>(i))
                    : plist_new_real(static_cast<double>(i));
    }
    case Value::Type::Real:
      return plist_new_real(v.asDouble());
    case Value::Type::String:
      return plist_new_string(v.string()->c_str());
    case Value::Type::Data:
      return plist_new_data(v.data()->bytes.data(), v.data()->bytes.size());
    case Value::Type::Array: {
      plist_t a = plist_new_array();
      for (const auto& e : *v.array()) plist_array_append_item(a, toNode(e));
      return a;
    }
    case Value::Type::Dictionary: {
      plist_t d = plist_new_dict();
      for (const auto& [k, e] : *v.dictionary()) plist_dict_set_item(d, k.c_str(), toNode(e));
      return d;
    }
  }
  return plist_new_string("");
}

}  // namespace

std::optional<Value> parsePlist(const std::string& bytes) {
  if (bytes.empty()) return std::nullopt;
  plist_t root = nullptr;
  plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
  if (!root) return std::nullopt;
  Value v = fromNode(root, 0);
  plist_free(root);
  return v;
}

std::optional<Value> readPlistFile(const std::filesystem::path& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return std::nullopt;
  std::ostringstream ss;
  ss << f.rdbuf();
  return parsePlist(ss.str());
}

std::string writePlistXml(const Value& value) {
  plist_t node = toNode(value);
  char* out = nullptr;
  uint32_t len = 0;
  plist_to_xml(node, &out, &len);
  std::string s(out ? out : "", out ? len : 0);
  free(out);
  plist_free(node);
  return s;
}

std::string writePlistBinary(const Value& value) {
  plist_t node = toNode(value);
  char* out = nullptr;
  uint32_t len = 0;
  plist_to_bin(node, &out, &len);
  std::string s(out ? out : "", out ? len : 0);
  free(out);
  plist_free(node);
  return s;
}

bool writePlistFile(const std::filesystem::path& path, const Value& value, bool binary) {
  std::string bytes = binary ? writePlistBinary(value) : writePlistXml(value);
  std::filesystem::path tmp = path;
  tmp += ".tmp";
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!f) return false;
  }
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  return !ec;
}

}  // namespace platform
