// Test-only writer of records, messages and schema bundles (types, fields, protocols -> bytes).
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace schematest {

inline std::string le16(unsigned v) {
  return {char(v & 0xFF), char((v >> 8) & 0xFF)};
}

inline std::string le32(uint32_t v) {
  return {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char((v >> 24) & 0xFF)};
}

inline std::string le64(uint64_t v) {
  return le32(uint32_t(v)) + le32(uint32_t(v >> 32));
}

// Bytes from a hex text such as "01 00 0C 00".
inline std::string hex(const std::string& text) {
  std::string out;
  int hi = -1;
  for (char c : text) {
    int v = c >= '0' && c <= '9'   ? c - '0'
            : c >= 'a' && c <= 'f' ? c - 'a' + 10
            : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                   : -1;
    if (v < 0) continue;
    if (hi < 0) {
      hi = v;
    } else {
      out.push_back(char(hi << 4 | v));
      hi = -1;
    }
  }
  return out;
}

inline std::string toHex(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    if (!out.empty()) out.push_back(' ');
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

// A record in the shared layout, written descriptor by descriptor.
class Record {
 public:
  Record& chunk(const std::string& bytes) {
    desc_.push_back(0);
    data_ += le32(uint32_t(bytes.size())) + bytes;
    return *this;
  }
  Record& value(int v) {
    desc_.push_back(uint16_t((v + 1) * 2));
    return *this;
  }
  Record& skip(int tags) {
    desc_.push_back(uint16_t(2 * tags - 1));
    return *this;
  }
  Record& raw(uint16_t d) {
    desc_.push_back(d);
    return *this;
  }
  std::string bytes() const {
    std::string out = le16(unsigned(desc_.size()));
    for (uint16_t d : desc_) out += le16(d);
    return out + data_;
  }

 private:
  std::vector<uint16_t> desc_;
  std::string data_;
};

// A record written by tags, with skip descriptors for the gaps.
class TaggedRecord {
 public:
  TaggedRecord& chunk(int tag, const std::string& bytes) {
    gap(tag);
    rec_.chunk(bytes);
    return *this;
  }
  TaggedRecord& value(int tag, int v) {
    gap(tag);
    rec_.value(v);
    return *this;
  }
  std::string bytes() const { return rec_.bytes(); }

 private:
  void gap(int tag) {
    if (tag > last_ + 1) rec_.skip(tag - last_ - 1);
    last_ = tag;
  }
  Record rec_;
  int last_ = -1;
};

inline std::string arrayChunk(const std::vector<std::string>& elems) {
  std::string out;
  for (const auto& e : elems) out += le32(uint32_t(e.size())) + e;
  return out;
}

struct FieldSpec {
  std::string name;
  int tag = 0;
  int builtin = -1;    // 0 integer, 1 boolean, 2 string, 3 text number
  int typeIndex = -1;  // struct of that type
  bool array = false;
  int mainIndex = -1;
};

struct TypeSpec {
  std::string name;
  std::vector<FieldSpec> fields;
  bool withFieldsChunk = true;  // false: a type record with only its name
};

struct ProtoSpec {
  std::string name;
  int tag = 0;
  int request = -1;
  int response = -1;
};

inline std::string fieldRecord(const FieldSpec& f) {
  TaggedRecord r;
  r.chunk(0, f.name);
  if (f.builtin >= 0) r.value(1, f.builtin);
  if (f.typeIndex >= 0) r.value(2, f.typeIndex);
  r.value(3, f.tag);
  if (f.array) r.value(4, 1);
  if (f.mainIndex >= 0) r.value(5, f.mainIndex);
  return r.bytes();
}

inline std::string typeRecord(const TypeSpec& t) {
  Record r;
  r.chunk(t.name);
  if (t.withFieldsChunk) {
    std::vector<std::string> fields;
    for (const auto& f : t.fields) fields.push_back(fieldRecord(f));
    r.chunk(arrayChunk(fields));
  }
  return r.bytes();
}

inline std::string protoRecord(const ProtoSpec& p) {
  Record r;
  r.chunk(p.name).value(p.tag);
  if (p.request >= 0) {
    r.value(p.request);
  } else if (p.response >= 0) {
    r.skip(1);
  }
  if (p.response >= 0) r.value(p.response);
  return r.bytes();
}

// The group record from already written type and protocol records.
inline std::string bundleFromRecords(const std::vector<std::string>& types,
                                     const std::vector<std::string>& protos) {
  Record g;
  g.chunk(arrayChunk(types));
  if (!protos.empty()) g.chunk(arrayChunk(protos));
  return g.bytes();
}

inline std::string buildBundle(const std::vector<TypeSpec>& types,
                               const std::vector<ProtoSpec>& protos = {}) {
  std::vector<std::string> t, p;
  for (const auto& x : types) t.push_back(typeRecord(x));
  for (const auto& x : protos) p.push_back(protoRecord(x));
  return bundleFromRecords(t, p);
}

// A bundle with every field kind, used by the fuzzers and benchmarks:
// type 0 "Item" {id:int 0, name:string 1, score:number 2}
// type 1 "All"  {i:int 0, b:bool 1, s:string 2, n:number 3, item:Item 4, ia:int[] 5, ba:bool[] 6,
//                sa:string[] 7, na:number[] 8, items:Item[] 9, byid:Item[] map on id 10,
//                self:All 12}
inline std::string everyKindBundle() {
  TypeSpec item{"Item", {{"id", 0, 0}, {"name", 1, 2}, {"score", 2, 3}}};
  TypeSpec all{"All",
               {{"i", 0, 0},
                {"b", 1, 1},
                {"s", 2, 2},
                {"n", 3, 3},
                {"item", 4, -1, 0},
                {"ia", 5, 0, -1, true},
                {"ba", 6, 1, -1, true},
                {"sa", 7, 2, -1, true},
                {"na", 8, 3, -1, true},
                {"items", 9, -1, 0, true},
                {"byid", 10, -1, 0, true, 0},
                {"self", 12, -1, 1}}};
  return buildBundle({item, all}, {{"get", 1, 1, 0}, {"ping", 2}, {"push", 5, -1, 1}});
}

}  // namespace schematest
