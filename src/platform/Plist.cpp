// libplist conversion. Dates and UIDs have no Value form: dates become seconds, UIDs integers.
#include "platform/Plist.h"

#include <plist/plist.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace platform {

namespace {

// ---- nesting pre-scan ----

uint64_t readBigEndian(const unsigned char* p, size_t n) {
  uint64_t v = 0;
  for (size_t i = 0; i < n; ++i) v = (v << 8) | p[i];
  return v;
}

// The binary form: objects found through the trailer's offset table, containers (arrays, sets,
// dictionaries) holding references to others. The longest chain of containers from the root is
// measured with an explicit stack; a cycle is refused, as is anything out of bounds.
bool binaryNestingWithin(std::string_view bytes, int limit) {
  constexpr size_t kHeader = 8, kTrailer = 32;
  if (bytes.size() < kHeader + kTrailer) return false;
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t end = bytes.size() - kTrailer;  // objects and the offset table lie before this
  const unsigned char* trailer = b + end;
  const size_t offsetSize = trailer[6], refSize = trailer[7];
  const uint64_t count = readBigEndian(trailer + 8, 8);
  const uint64_t root = readBigEndian(trailer + 16, 8);
  const uint64_t table = readBigEndian(trailer + 24, 8);
  if (offsetSize < 1 || offsetSize > 8 || refSize < 1 || refSize > 8) return false;
  if (count == 0 || root >= count || table < kHeader || table > end ||
      count > (end - table) / offsetSize) {
    return false;
  }
  struct Container {
    size_t refs = 0;        // where the references start
    uint64_t refCount = 0;  // how many
    uint64_t keyCount = 0;  // the first ones are keys (dictionaries)
  };
  // Where object i starts; false when out of bounds.
  auto objectAt = [&](uint64_t i, size_t& off) {
    off = readBigEndian(b + table + i * offsetSize, offsetSize);
    return off >= kHeader && off < end;
  };
  // The count of the object at `off` (its marker's low half, or the integer that follows when
  // that is 0xF) and where its contents start; false when malformed.
  auto countAt = [&](size_t off, uint64_t& n, size_t& p) {
    n = b[off] & 0xF;
    p = off + 1;
    if (n != 0xF) return true;
    if (p >= end || (b[p] >> 4) != 0x1) return false;
    const size_t width = size_t(1) << (b[p] & 0xF);
    if (width > 8 || end - p - 1 < width) return false;
    n = readBigEndian(b + p + 1, width);
    p += 1 + width;
    return true;
  };
  // The references of object i when it is a container; false when it is malformed.
  auto containerOf = [&](uint64_t i, bool& isContainer, Container& c) {
    size_t off = 0;
    if (!objectAt(i, off)) return false;
    const unsigned type = b[off] >> 4;
    isContainer = type == 0xA || type == 0xB || type == 0xC || type == 0xD;
    if (!isContainer) return true;
    uint64_t n = 0;
    size_t p = 0;
    if (!countAt(off, n, p)) return false;
    uint64_t keys = 0;
    if (type == 0xD) {
      if (n > UINT64_MAX / 2) return false;
      keys = n;
      n *= 2;  // keys, then values
    }
    if (n > (end - p) / refSize) return false;
    c = {p, n, keys};
    return true;
  };
  // libplist hands keys over as C strings (and asserts they hold no NUL), so a key must be an
  // ASCII or UTF-16 string without a zero unit.
  auto keyUsable = [&](uint64_t i) {
    size_t off = 0;
    if (!objectAt(i, off)) return false;
    const unsigned type = b[off] >> 4;
    if (type != 0x5 && type != 0x6) return false;
    uint64_t n = 0;
    size_t p = 0;
    if (!countAt(off, n, p)) return false;
    const size_t unit = type == 0x6 ? 2 : 1;
    if (n > (end - p) / unit) return false;
    for (uint64_t k = 0; k < n; ++k) {
      const unsigned char* u = b + p + k * unit;
      if (u[0] == 0 && (unit == 1 || u[1] == 0)) return false;
    }
    return true;
  };
  std::vector<char> keyChecked(count, 0);
  enum : char { kUnseen, kOpen, kDone };
  std::vector<char> state(count, kUnseen);
  std::vector<int> height(count, 0);  // containers on the longest chain from here, this one too
  struct Frame {
    uint64_t object;
    Container c;
    uint64_t next = 0;
  };
  std::vector<Frame> stack;
  auto enter = [&](uint64_t i) {
    bool isContainer = false;
    Container c;
    if (!containerOf(i, isContainer, c)) return false;
    if (!isContainer) {
      state[i] = kDone;
      return true;
    }
    if (static_cast<int>(stack.size()) >= limit) return false;
    state[i] = kOpen;
    height[i] = 1;
    stack.push_back({i, c});
    return true;
  };
  if (!enter(root)) return false;
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next == f.c.refCount) {
      state[f.object] = kDone;
      const int h = height[f.object];
      stack.pop_back();
      if (!stack.empty()) {
        int& parent = height[stack.back().object];
        parent = std::max(parent, h + 1);
      }
      continue;
    }
    const uint64_t child = readBigEndian(b + f.c.refs + f.next * refSize, refSize);
    const bool isKey = f.next < f.c.keyCount;
    ++f.next;
    if (child >= count || state[child] == kOpen) return false;
    if (isKey && !keyChecked[child]) {
      if (!keyUsable(child)) return false;
      keyChecked[child] = 1;
    }
    if (state[child] == kDone) {
      int& h = height[f.object];
      h = std::max(h, height[child] + 1);
      if (static_cast<int>(stack.size()) - 1 + h > limit) return false;
      continue;
    }
    if (!enter(child)) return false;
  }
  return height[root] <= limit;
}

// The XML form, by its markup alone: every start tag that is not self-closing opens a level, every
// end tag closes one. Declarations, comments and CDATA sections open nothing. A tag ends at its
// first '>' and only a tag without quotes counts as self-closing, so that the count never falls
// below what a parser could make of the same text. Levels include the root element and the
// leaves, hence the two extra.
bool xmlNestingWithin(std::string_view s, int limit) {
  const long maxDepth = long(limit) + 2;
  long depth = 0;
  size_t i = 0;
  auto skipPast = [&](std::string_view close, size_t from) {
    const size_t e = s.find(close, from);
    if (e == std::string_view::npos) return false;
    i = e + close.size();
    return true;
  };
  while ((i = s.find('<', i)) != std::string_view::npos) {
    const std::string_view rest = s.substr(i);
    if (rest.starts_with("<!--")) {
      if (!skipPast("-->", i + 4)) return false;
    } else if (rest.starts_with("<![CDATA[")) {
      if (!skipPast("]]>", i + 9)) return false;
    } else if (rest.starts_with("<?")) {
      if (!skipPast("?>", i + 2)) return false;
    } else if (rest.starts_with("<!")) {
      // A document type declaration, its internal subset in brackets.
      size_t j = i + 2;
      int brackets = 0;
      for (; j < s.size(); ++j) {
        if (s[j] == '[') ++brackets;
        if (s[j] == ']') --brackets;
        if (s[j] == '>' && brackets <= 0) break;
      }
      if (j == s.size()) return false;
      i = j + 1;
    } else {
      const size_t e = s.find('>', i);
      if (e == std::string_view::npos) return false;
      const std::string_view tag = s.substr(i, e - i + 1);
      if (tag.starts_with("</")) {
        if (depth > 0) --depth;
      } else {
        const bool selfClosing = tag.ends_with("/>") && tag.find_first_of("\"'") == tag.npos;
        if (!selfClosing && ++depth > maxDepth) return false;
      }
      i = e + 1;
    }
  }
  return true;
}

// ---- conversion ----

// Containers at `depth` (0 for the root) and below it; past kMaxPlistDepth levels `tooDeep` is
// set and the value is dropped.
Value fromNode(plist_t node, int depth, bool& tooDeep) {
  if (!node) return Value();
  const plist_type type = plist_get_node_type(node);
  if ((type == PLIST_ARRAY || type == PLIST_DICT) && depth >= kMaxPlistDepth) {
    tooDeep = true;
    return Value();
  }
  switch (type) {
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
        a.push_back(fromNode(plist_array_get_item(node, i), depth + 1, tooDeep));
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
        d[key] = fromNode(item, depth + 1, tooDeep);
        free(key);
      }
      free(it);
      return Value(std::move(d));
    }
    default:
      return Value();
  }
}

// Null once the value nests containers deeper than kMaxPlistDepth.
plist_t toNode(const Value& v, int depth) {
  if ((v.isArray() || v.isDictionary()) && depth >= kMaxPlistDepth) return nullptr;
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
      for (const auto& e : *v.array()) {
        plist_t n = toNode(e, depth + 1);
        if (!n) {
          plist_free(a);
          return nullptr;
        }
        plist_array_append_item(a, n);
      }
      return a;
    }
    case Value::Type::Dictionary: {
      plist_t d = plist_new_dict();
      for (const auto& [k, e] : *v.dictionary()) {
        plist_t n = toNode(e, depth + 1);
        if (!n) {
          plist_free(d);
          return nullptr;
        }
        plist_dict_set_item(d, k.c_str(), n);
      }
      return d;
    }
  }
  return plist_new_string("");
}

}  // namespace

bool plistNestingWithin(std::string_view bytes, int limit) {
  if (bytes.starts_with("bplist00")) return binaryNestingWithin(bytes, limit);
  return xmlNestingWithin(bytes, limit);
}

std::optional<Value> parsePlist(const std::string& bytes) {
  if (bytes.empty() || bytes.size() > UINT32_MAX || !plistNestingWithin(bytes)) {
    return std::nullopt;
  }
  plist_t root = nullptr;
  plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
  if (!root) return std::nullopt;
  bool tooDeep = false;
  Value v = fromNode(root, 0, tooDeep);
  plist_free(root);
  if (tooDeep) return std::nullopt;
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
  plist_t node = toNode(value, 0);
  if (!node) return {};
  char* out = nullptr;
  uint32_t len = 0;
  plist_to_xml(node, &out, &len);
  std::string s(out ? out : "", out ? len : 0);
  free(out);
  plist_free(node);
  return s;
}

std::string writePlistBinary(const Value& value) {
  plist_t node = toNode(value, 0);
  if (!node) return {};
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
  if (bytes.empty()) return false;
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
