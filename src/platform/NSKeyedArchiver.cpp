// Archives are built and read as libplist trees. Reading treats every node as untrusted: each
// UID is range-checked, containers under decoding are tracked to refuse cycles, and a budget of
// decoded nodes keeps shared sub-graphs from blowing up.
#include "platform/NSKeyedArchiver.h"
#include "platform/NSKeyedUnarchiver.h"

#include <plist/plist.h>

#include <mutex>
#include <set>

#include "platform/Plist.h"

namespace platform {

namespace {

// Turns plain values and self-coding objects into a binary property list and back, with a flat
// object table whose indexes serve as references. On the writing side a recursive encoder gives
// each container its slot, fills it with references to its members, and finish wraps the table in
// the top-level dictionary. On the reading side open checks and parses the bytes, then decode and
// decodeObject call each other along the references. A factory gets a short-lived coder over one
// object's dictionary, and that coder calls back into the same decoder. All coders of a run thus
// share one failure flag, budget and cycle set.
struct PlistFree {
  void operator()(void* p) const { plist_free(static_cast<plist_t>(p)); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

constexpr uint64_t kVersion = 100000;
// Bounds both directions. For a root plain value they agree: 255 nested arrays around an integer
// put the integer at level 255, which passes, while 256 arrays put it at level 256, which
// encodeValue and decode both refuse.
constexpr int kMaxDepth = 256;
// Counts visits, not distinct objects, so a shared object is charged each time it is reached.
// Thirty arrays that each list the next one twice are a tiny file but over a billion visits;
// decoding stops after 1,048,576.
constexpr size_t kMaxNodes = 1 << 20;

// Lists the class itself first and then its ancestors, nearest first: NSMutableArray gives
// "$classes" of NSMutableArray, NSArray, NSObject. Each node passes to the container it is put in,
// so nothing is freed here and the caller owns only the returned dictionary.
plist_t classDict(const std::string& name, const std::vector<std::string>& supers) {
  plist_t d = plist_new_dict();
  plist_dict_set_item(d, "$classname", plist_new_string(name.c_str()));
  plist_t classes = plist_new_array();
  plist_array_append_item(classes, plist_new_string(name.c_str()));
  for (const auto& s : supers) plist_array_append_item(classes, plist_new_string(s.c_str()));
  plist_dict_set_item(d, "$classes", classes);
  return d;
}

// By pointer and length: the copying getter asserts on text with a zero byte inside.
std::string stringOf(plist_t node) {
  uint64_t len = 0;
  const char* p = plist_get_string_ptr(node, &len);
  // A null pointer must not reach the std::string constructor, so it becomes empty text.
  return p ? std::string(p, len) : std::string();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Archiving

struct NSKeyedArchiver::Impl {
  // The future "$objects" array; an element's index is its UID. It owns every node appended to it
  // until finish hands it over.
  PlistPtr objects{plist_new_array()};
  // Class name to UID, so that all instances of a class refer to one class dictionary.
  std::map<std::string, uint64_t> classes;
  // Text to UID, so that equal strings share one slot.
  std::map<std::string, uint64_t> strings;
  plist_t current = nullptr;  // the dictionary of the object being encoded
  int depth = 0;              // of the plain value being encoded
  bool tooDeep = false;       // nested past what unarchiving accepts: no archive

  plist_t objs() const { return static_cast<plist_t>(objects.get()); }

  // The size before appending is the new element's index. Since the constructor has already filled
  // slot 0, the first real object gets UID 1.
  uint64_t append(plist_t node) {
    uint64_t uid = plist_array_get_size(objs());
    plist_array_append_item(objs(), node);
    return uid;
  }

  uint64_t classUid(const std::string& name) {
    auto it = classes.find(name);
    if (it != classes.end()) return it->second;
    std::vector<std::string> supers{"NSObject"};
    if (name == "NSMutableDictionary") supers = {"NSDictionary", "NSObject"};
    if (name == "NSMutableArray") supers = {"NSArray", "NSObject"};
    uint64_t uid = append(classDict(name, supers));
    classes[name] = uid;
    return uid;
  }

  // A container's slot is taken before its members, as Foundation does.
  uint64_t reserveObject(plist_t& dict) {
    // The table owns the dictionary from here on, while the caller goes on filling it through the
    // pointer. A container therefore has a lower UID than the members first written for it.
    dict = plist_new_dict();
    return append(dict);
  }

  // Values nested as deeply as unarchiving reads them; deeper ones make no archive (and end the
  // recursion here).
  uint64_t encodeValue(const Value& v) {
    if (depth >= kMaxDepth) {
      // The 0 returned next is only a placeholder: the flag makes finish drop the whole archive,
      // so that reference is never written out.
      tooDeep = true;
      return 0;
    }
    // The destructor lowers the depth again on each return path of the switch below, so siblings
    // are counted from the same level.
    struct Level {
      int& d;
      explicit Level(int& x) : d(x) { ++d; }
      ~Level() { --d; }
    } level(depth);
    switch (v.type()) {
      // Null gets an object of its own instead of UID 0, because UID 0 reads back as nil and
      // members refuses nil inside a collection.
      case Value::Type::Null: {
        plist_t d;
        uint64_t uid = reserveObject(d);
        plist_dict_set_item(d, "$class", plist_new_uid(classUid("NSNull")));
        return uid;
      }
      case Value::Type::Bool:
        return append(plist_new_bool(v.asBool()));
      case Value::Type::Integer:
        return append(plist_new_uint(static_cast<uint64_t>(v.asInteger())));
      case Value::Type::Real:
        return append(plist_new_real(v.asDouble()));
      case Value::Type::String: {
        // Dictionary keys come through here too, so a hundred dictionaries with the key "id" store
        // that text once.
        auto it = strings.find(*v.string());
        if (it != strings.end()) return it->second;
        uint64_t uid = append(plist_new_string(v.string()->c_str()));
        strings[*v.string()] = uid;
        return uid;
      }
      case Value::Type::Data:
        return append(plist_new_data(v.data()->bytes.data(), v.data()->bytes.size()));
      // For a root array of 5 and "a": the array takes UID 1, 5 takes 2, "a" takes 3 and the
      // NSArray class takes 4, and "NS.objects" holds the references 2 and 3.
      case Value::Type::Array: {
        plist_t d;
        uint64_t uid = reserveObject(d);
        plist_t members = plist_new_array();
        for (const Value& e : *v.array())
          plist_array_append_item(members, plist_new_uid(encodeValue(e)));
        plist_dict_set_item(d, "NS.objects", members);
        plist_dict_set_item(d, "$class", plist_new_uid(classUid("NSArray")));
        return uid;
      }
      case Value::Type::Dictionary: {
        plist_t d;
        uint64_t uid = reserveObject(d);
        plist_t keys = plist_new_array();
        plist_t members = plist_new_array();
        // Both lists grow in step, since the reader pairs them by position: key number i belongs
        // to member number i.
        for (const auto& [k, e] : *v.dictionary()) {
          plist_array_append_item(keys, plist_new_uid(encodeValue(Value(k))));
          plist_array_append_item(members, plist_new_uid(encodeValue(e)));
        }
        plist_dict_set_item(d, "NS.keys", keys);
        plist_dict_set_item(d, "NS.objects", members);
        plist_dict_set_item(d, "$class", plist_new_uid(classUid("NSDictionary")));
        return uid;
      }
    }
    return 0;
  }

  uint64_t encodeCoding(const NSCoding& object, NSKeyedArchiver& self) {
    plist_t d;
    uint64_t uid = reserveObject(d);
    // encodeWithCoder may encode further objects and so re-enter this function. Saving and
    // restoring the pointer makes the outer object's later members land in its own dictionary
    // again.
    plist_t saved = current;
    current = d;
    object.encodeWithCoder(self);
    current = saved;
    // Set after the object has written its members, so a member it stored under "$class" is
    // replaced by the real class reference.
    plist_dict_set_item(d, "$class", plist_new_uid(classUid(object.archiveClassName())));
    return uid;
  }

  uint64_t encodeCodingArray(const std::vector<std::shared_ptr<NSCoding>>& array,
                             NSKeyedArchiver& self) {
    plist_t d;
    uint64_t uid = reserveObject(d);
    plist_t members = plist_new_array();
    for (const auto& e : array) {
      // A null pointer still takes a place in the list, as an NSNull, so the elements after it
      // keep their positions.
      plist_array_append_item(members, plist_new_uid(e ? encodeCoding(*e, self) : encodeValue({})));
    }
    plist_dict_set_item(d, "NS.objects", members);
    plist_dict_set_item(d, "$class", plist_new_uid(classUid("NSArray")));
    return uid;
  }

  // Takes ownership of the node in either case; callers must not use or free it afterwards.
  void setMember(const std::string& key, plist_t node) {
    if (current) {
      plist_dict_set_item(current, key.c_str(), node);
    } else {
      plist_free(node);  // only encodeWithCoder calls may add members
    }
  }

  std::string finish(uint64_t root) {
    if (tooDeep) return {};
    PlistPtr top(plist_new_dict());
    plist_t t = static_cast<plist_t>(top.get());
    plist_dict_set_item(t, "$archiver", plist_new_string("NSKeyedArchiver"));
    plist_dict_set_item(t, "$version", plist_new_uint(kVersion));
    plist_t topDict = plist_new_dict();
    plist_dict_set_item(topDict, "root", plist_new_uid(root));
    plist_dict_set_item(t, "$top", topDict);
    // After release the new tree owns the table and frees it with everything else. The table
    // pointer is null from here on, so an archiver can be finished only once.
    plist_dict_set_item(t, "$objects", static_cast<plist_t>(objects.release()));
    char* bin = nullptr;
    uint32_t len = 0;
    plist_to_bin(t, &bin, &len);
    std::string out(bin ? bin : "", bin ? len : 0);
    plist_to_bin_free(bin);
    return out;
  }
};

NSKeyedArchiver::NSKeyedArchiver() : impl_(std::make_unique<Impl>()) {
  // Must be the first append: both directions take UID 0 to mean nil, so no real object may occupy
  // that slot.
  impl_->append(plist_new_string("$null"));
}
NSKeyedArchiver::~NSKeyedArchiver() = default;

std::string NSKeyedArchiver::archivedDataWithRootObject(const Value& root) {
  NSKeyedArchiver a;
  return a.impl_->finish(a.impl_->encodeValue(root));
}

std::string NSKeyedArchiver::archivedDataWithRootObject(const NSCoding& root) {
  NSKeyedArchiver a;
  // The archiver passes itself as the coder, so the members the object writes go into the same
  // table. The argument is evaluated before finish runs, so the table is complete by then.
  return a.impl_->finish(a.impl_->encodeCoding(root, a));
}

std::string NSKeyedArchiver::archivedDataWithRootObject(
    const std::vector<std::shared_ptr<NSCoding>>& array) {
  NSKeyedArchiver a;
  return a.impl_->finish(a.impl_->encodeCodingArray(array, a));
}

void NSKeyedArchiver::encodeObject(const Value& object, const std::string& key) {
  impl_->setMember(key, plist_new_uid(impl_->encodeValue(object)));
}
void NSKeyedArchiver::encodeObject(const NSCoding& object, const std::string& key) {
  // encodeCoding has restored the current dictionary by the time setMember runs, so the reference
  // goes into the enclosing object and not into the one just encoded.
  impl_->setMember(key, plist_new_uid(impl_->encodeCoding(object, *this)));
}
void NSKeyedArchiver::encodeObject(const std::vector<std::shared_ptr<NSCoding>>& array,
                                   const std::string& key) {
  impl_->setMember(key, plist_new_uid(impl_->encodeCodingArray(array, *this)));
}
void NSKeyedArchiver::encodeNil(const std::string& key) {
  // The key is present but refers to nil: containsValueForKey gives true for it, while
  // decodeObjectForKey gives an empty result.
  impl_->setMember(key, plist_new_uid(0));
}
void NSKeyedArchiver::encodeInt(int64_t value, const std::string& key) {
  // Integers, booleans and doubles sit directly in the object's dictionary, not in the table. They
  // have to be read with decodeIntForKey, decodeBoolForKey or decodeDoubleForKey;
  // decodeObjectForKey expects a reference and finds nothing.
  impl_->setMember(key, plist_new_uint(static_cast<uint64_t>(value)));
}
void NSKeyedArchiver::encodeBool(bool value, const std::string& key) {
  impl_->setMember(key, plist_new_bool(value));
}
void NSKeyedArchiver::encodeDouble(double value, const std::string& key) {
  impl_->setMember(key, plist_new_real(value));
}

// ---------------------------------------------------------------------------------------------
// Unarchiving

namespace {

// Function-local statics are built on first use, so registerClass also works when called from
// another source file's static initialiser.
std::mutex& registryMutex() {
  static std::mutex m;
  return m;
}
std::map<std::string, NSKeyedUnarchiver::Factory>& registry() {
  static std::map<std::string, NSKeyedUnarchiver::Factory> r;
  return r;
}

// Values refuses any class that is not built in; Objects looks such a class up in the registry.
enum class Mode { Values, Objects };

// One decoded node: a plain value, a coded object, or nil.
struct Decoded {
  // True only for UID 0. An NSNull is not nil: it has this false and a null value.
  bool nil = false;
  Value value;
  std::shared_ptr<NSCoding> object;
};

}  // namespace

// State of one unarchiving run, shared by the coders handed to factories.
struct ArchiveDecoder {
  // Owns the parsed tree; every other plist_t on the reading side points into it and is valid only
  // as long as this decoder.
  PlistPtr root;
  plist_t objects = nullptr;
  uint32_t count = 0;
  // Once set it is never cleared during the run: decode refuses all further work and the entry
  // points return an empty result.
  bool failed = false;
  // UIDs of the containers open on the current path. They are removed once decoded, so two
  // references to one object are fine and only a reference back to an enclosing one is refused.
  std::set<uint64_t> inProgress;
  size_t budget = kMaxNodes;
  int depth = 0;

  // Must succeed before any other member is used. The header and nesting are checked before
  // libplist sees the bytes, and the UINT32_MAX bound keeps the length cast below from dropping
  // bits.
  bool open(const std::string& bytes) {
    // Keyed archives are binary property lists; nothing else is parsed.
    if (bytes.size() < 8 || bytes.size() > UINT32_MAX || bytes.compare(0, 8, "bplist00") != 0 ||
        !plistNestingWithin(bytes)) {
      return false;
    }
    plist_t p = nullptr;
    plist_from_bin(bytes.data(), static_cast<uint32_t>(bytes.size()), &p);
    // Taken over before the checks, so the tree is freed on each early return.
    root.reset(p);
    if (!p || plist_get_node_type(p) != PLIST_DICT) return false;
    plist_t archiver = plist_dict_get_item(p, "$archiver");
    if (!archiver || plist_get_node_type(archiver) != PLIST_STRING ||
        stringOf(archiver) != "NSKeyedArchiver") {
      return false;
    }
    objects = plist_dict_get_item(p, "$objects");
    if (!objects || plist_get_node_type(objects) != PLIST_ARRAY) return false;
    count = plist_array_get_size(objects);
    return count > 0;
  }

  std::optional<uint64_t> topUid() const {
    plist_t top = plist_dict_get_item(static_cast<plist_t>(root.get()), "$top");
    if (!top || plist_get_node_type(top) != PLIST_DICT) return std::nullopt;
    plist_t r = plist_dict_get_item(top, "root");
    return uidOf(r);
  }

  // Accepts a null node, so callers can pass a dictionary lookup straight in; a missing key and a
  // node of another type both give an empty result.
  static std::optional<uint64_t> uidOf(plist_t node) {
    if (!node || plist_get_node_type(node) != PLIST_UID) return std::nullopt;
    uint64_t u = 0;
    plist_get_uid_val(node, &u);
    return u;
  }

  std::optional<Decoded> fail() {
    failed = true;
    return std::nullopt;
  }

  // The class name of an object dictionary, or empty when it is not one.
  std::optional<std::string> className(plist_t dict) {
    auto cls = uidOf(plist_dict_get_item(dict, "$class"));
    // UID 0 is the nil marker and cannot be a class.
    if (!cls || *cls == 0 || *cls >= count) return std::nullopt;
    plist_t c = plist_array_get_item(objects, static_cast<uint32_t>(*cls));
    if (!c || plist_get_node_type(c) != PLIST_DICT) return std::nullopt;
    plist_t name = plist_dict_get_item(c, "$classname");
    if (!name || plist_get_node_type(name) != PLIST_STRING) return std::nullopt;
    return stringOf(name);
  }

  // Decodes the UID list stored under `key` of a container dictionary.
  std::optional<std::vector<Decoded>> members(plist_t dict, const char* key, Mode mode) {
    plist_t list = plist_dict_get_item(dict, key);
    if (!list || plist_get_node_type(list) != PLIST_ARRAY) return std::nullopt;
    std::vector<Decoded> out;
    uint32_t n = plist_array_get_size(list);
    for (uint32_t i = 0; i < n; ++i) {
      auto uid = uidOf(plist_array_get_item(list, i));
      // One bad element empties the whole list; the result is never a shortened one.
      if (!uid) return std::nullopt;
      auto d = decode(*uid, mode);
      if (!d || d->nil) return std::nullopt;  // collections cannot hold nil
      out.push_back(std::move(*d));
    }
    return out;
  }

  // These two recurse into each other through members and through the coders handed to factories.
  std::optional<Decoded> decode(uint64_t uid, Mode mode);
  std::optional<Decoded> decodeObject(plist_t dict, Mode mode);
};

// The friend that NSKeyedUnarchiver names, through which decodeObject reaches the private
// constructor.
struct UnarchiverAccess {
  static std::unique_ptr<NSKeyedUnarchiver> make(ArchiveDecoder& decoder, plist_t dict);
};

// Both pointers are borrowed. The coder lives only for the factory call, so a factory must not
// keep a reference to it.
struct NSKeyedUnarchiver::Impl {
  ArchiveDecoder* decoder = nullptr;
  plist_t dict = nullptr;

  // An absent key or a member that is not a reference is just empty. A reference that cannot be
  // decoded also marks the whole run failed, inside decode.
  std::optional<Decoded> member(const std::string& key, Mode mode) {
    plist_t node = plist_dict_get_item(dict, key.c_str());
    if (!node) return std::nullopt;
    auto uid = ArchiveDecoder::uidOf(node);
    if (!uid) return std::nullopt;
    return decoder->decode(*uid, mode);
  }

  plist_t scalar(const std::string& key) const { return plist_dict_get_item(dict, key.c_str()); }
};

std::unique_ptr<NSKeyedUnarchiver> UnarchiverAccess::make(ArchiveDecoder& decoder, plist_t dict) {
  std::unique_ptr<NSKeyedUnarchiver> u(new NSKeyedUnarchiver());
  u->impl_->decoder = &decoder;
  u->impl_->dict = dict;
  return u;
}

std::optional<Decoded> ArchiveDecoder::decode(uint64_t uid, Mode mode) {
  if (failed) return std::nullopt;
  // Tested ahead of the limits, so nil costs no budget and is accepted at any depth.
  if (uid == 0) return Decoded{true, {}, nullptr};
  if (uid >= count || budget == 0 || depth >= kMaxDepth) return fail();
  --budget;
  plist_t node = plist_array_get_item(objects, static_cast<uint32_t>(uid));
  switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
      uint8_t b = 0;
      plist_get_bool_val(node, &b);
      return Decoded{false, Value(b != 0), nullptr};
    }
    case PLIST_UINT: {
      uint64_t u = 0;
      plist_get_uint_val(node, &u);
      // The cast reinterprets the 64 bits: 18446744073709551615 becomes -1, the reverse of the
      // cast made when encoding.
      return Decoded{false, Value(static_cast<int64_t>(u)), nullptr};
    }
    case PLIST_REAL: {
      double d = 0;
      plist_get_real_val(node, &d);
      return Decoded{false, Value(d), nullptr};
    }
    case PLIST_STRING:
      return Decoded{false, Value(stringOf(node)), nullptr};
    case PLIST_DATA: {
      uint64_t len = 0;
      const char* p = plist_get_data_ptr(node, &len);
      return Decoded{false, Value(Value::Data{std::string(p ? p : "", p ? len : 0)}), nullptr};
    }
    case PLIST_DICT: {
      if (!inProgress.insert(uid).second) return fail();  // a cycle
      ++depth;
      auto d = decodeObject(node, mode);
      --depth;
      inProgress.erase(uid);
      // Turns each refusal in decodeObject into a lasting failure, so a factory that ignores an
      // empty member cannot get its object accepted.
      if (!d) return fail();
      return d;
    }
    // Arrays, dates and bare references are not valid as table entries; containers have to be
    // dictionaries with a class.
    default:
      return fail();
  }
}

std::optional<Decoded> ArchiveDecoder::decodeObject(plist_t dict, Mode mode) {
  auto name = className(dict);
  if (!name) return std::nullopt;
  if (*name == "NSDictionary" || *name == "NSMutableDictionary") {
    // Values mode applies here even when objects are allowed, so a coded object inside a
    // dictionary fails the archive.
    auto keys = members(dict, "NS.keys", Mode::Values);
    auto values = members(dict, "NS.objects", Mode::Values);
    if (!keys || !values || keys->size() != values->size()) return std::nullopt;
    Value::Dictionary out;
    for (size_t i = 0; i < keys->size(); ++i) {
      const std::string* k = (*keys)[i].value.string();
      if (!k) return std::nullopt;  // only text keys have a Value form
      // Where a key occurs twice, the later value replaces the earlier one.
      out[*k] = std::move((*values)[i].value);
    }
    return Decoded{false, Value(std::move(out)), nullptr};
  }
  if (*name == "NSArray" || *name == "NSMutableArray") {
    auto items = members(dict, "NS.objects", mode);
    if (!items) return std::nullopt;
    Value::Array out;
    for (auto& d : *items) {
      if (d.object) return std::nullopt;  // arrays of objects are read by decodeCodingArray
      out.push_back(std::move(d.value));
    }
    return Decoded{false, Value(std::move(out)), nullptr};
  }
  // The encoder writes strings and data as plain nodes; these wrapped forms, also with the mutable
  // class names, are accepted on reading.
  if (*name == "NSString" || *name == "NSMutableString") {
    plist_t s = plist_dict_get_item(dict, "NS.string");
    if (!s || plist_get_node_type(s) != PLIST_STRING) return std::nullopt;
    return Decoded{false, Value(stringOf(s)), nullptr};
  }
  if (*name == "NSData" || *name == "NSMutableData") {
    plist_t s = plist_dict_get_item(dict, "NS.data");
    if (!s || plist_get_node_type(s) != PLIST_DATA) return std::nullopt;
    uint64_t len = 0;
    const char* p = plist_get_data_ptr(s, &len);
    return Decoded{false, Value(Value::Data{std::string(p ? p : "", p ? len : 0)}), nullptr};
  }
  if (*name == "NSNull") return Decoded{false, Value(), nullptr};
  // Built-in names are matched before this point, so a factory registered under a name such as
  // "NSArray" is never called.
  if (mode != Mode::Objects) return std::nullopt;
  NSKeyedUnarchiver::Factory factory;
  {
    std::lock_guard lock(registryMutex());
    auto it = registry().find(*name);
    if (it == registry().end()) return std::nullopt;
    // Copied so that the lock is released before the call. A factory that decodes a nested object
    // comes back here and locks the same non-recursive mutex.
    factory = it->second;
  }
  auto coder = UnarchiverAccess::make(*this, dict);
  auto object = factory(*coder);
  // A factory may return an object after failWithError or after a malformed member, so the flag is
  // checked as well as the pointer.
  if (!object || failed) return std::nullopt;
  return Decoded{false, {}, std::move(object)};
}

NSKeyedUnarchiver::NSKeyedUnarchiver() : impl_(std::make_unique<Impl>()) {}
NSKeyedUnarchiver::~NSKeyedUnarchiver() = default;

void NSKeyedUnarchiver::registerClass(const std::string& className, Factory factory) {
  std::lock_guard lock(registryMutex());
  registry()[className] = std::move(factory);
}

namespace {
std::optional<Decoded> decodeRoot(const std::string& bytes, Mode mode) {
  ArchiveDecoder d;
  if (!d.open(bytes)) return std::nullopt;
  auto root = d.topUid();
  if (!root) return std::nullopt;
  auto out = d.decode(*root, mode);
  if (d.failed) return std::nullopt;
  return out;
}
}  // namespace

std::optional<Value> NSKeyedUnarchiver::unarchiveObjectWithData(const std::string& bytes) {
  auto d = decodeRoot(bytes, Mode::Values);
  if (!d) return std::nullopt;
  // For a nil root this is the default-constructed value.
  return d->value;
}

std::shared_ptr<NSCoding> NSKeyedUnarchiver::unarchiveCodingObjectWithData(
    const std::string& bytes) {
  auto d = decodeRoot(bytes, Mode::Objects);
  // A plain root decodes without error but carries no object, so the result is null as well.
  return d ? d->object : nullptr;
}

namespace {
// An NSArray at `uid` whose every element is a coded object.
std::optional<std::vector<std::shared_ptr<NSCoding>>> codingArray(ArchiveDecoder& d, uint64_t uid) {
  // Reads the array node itself instead of going through decode, because decodeObject refuses
  // arrays that contain coded objects.
  if (uid == 0 || uid >= d.count) return std::nullopt;
  plist_t node = plist_array_get_item(d.objects, static_cast<uint32_t>(uid));
  if (plist_get_node_type(node) != PLIST_DICT) return std::nullopt;
  auto name = d.className(node);
  if (!name || (*name != "NSArray" && *name != "NSMutableArray")) return std::nullopt;
  // Uses the decoder's own set, so an element that refers back to this array is caught as a cycle.
  if (!d.inProgress.insert(uid).second) return std::nullopt;
  auto items = d.members(node, "NS.objects", Mode::Objects);
  d.inProgress.erase(uid);
  if (!items) return std::nullopt;
  std::vector<std::shared_ptr<NSCoding>> out;
  for (auto& i : *items) {
    // A plain value or an NSNull among the elements refuses the whole array.
    if (!i.object) return std::nullopt;
    out.push_back(std::move(i.object));
  }
  return out;
}
}  // namespace

std::optional<std::vector<std::shared_ptr<NSCoding>>>
NSKeyedUnarchiver::unarchiveCodingArrayWithData(const std::string& bytes) {
  ArchiveDecoder d;
  if (!d.open(bytes)) return std::nullopt;
  auto root = d.topUid();
  if (!root) return std::nullopt;
  auto out = codingArray(d, *root);
  if (d.failed) return std::nullopt;
  return out;
}

bool NSKeyedUnarchiver::containsValueForKey(const std::string& key) const {
  return impl_->scalar(key) != nullptr;
}

std::optional<Value> NSKeyedUnarchiver::decodeObjectForKey(const std::string& key) {
  auto d = impl_->member(key, Mode::Values);
  // Nil, an absent key and a failed member all look alike here; containsValueForKey tells nil from
  // absent. An NSNull gives a null value, not an empty result.
  if (!d || d->nil) return std::nullopt;
  return d->value;
}

std::shared_ptr<NSCoding> NSKeyedUnarchiver::decodeCodingObjectForKey(const std::string& key) {
  auto d = impl_->member(key, Mode::Objects);
  return d ? d->object : nullptr;
}

std::optional<std::vector<std::shared_ptr<NSCoding>>> NSKeyedUnarchiver::decodeCodingArrayForKey(
    const std::string& key) {
  auto uid = ArchiveDecoder::uidOf(impl_->scalar(key));
  if (!uid) return std::nullopt;
  auto out = codingArray(*impl_->decoder, *uid);
  // codingArray can refuse without setting the flag, for example on a node of the wrong class, so
  // it is set here. UID 0 is a legitimate nil and leaves the archive valid.
  if (!out && *uid != 0) impl_->decoder->failed = true;
  return out;
}

int64_t NSKeyedUnarchiver::decodeIntForKey(const std::string& key) {
  plist_t n = impl_->scalar(key);
  // An absent key is mapped to PLIST_NONE and so falls to the default, 0.
  switch (n ? plist_get_node_type(n) : PLIST_NONE) {
    case PLIST_UINT: {
      uint64_t u = 0;
      plist_get_uint_val(n, &u);
      return static_cast<int64_t>(u);
    }
    case PLIST_REAL: {
      double d = 0;
      plist_get_real_val(n, &d);
      // Converting a double outside the int64_t range is undefined, so the bounds, just inside
      // 2^63 (about 9.223e18), come first. NaN fails both comparisons and gives 0; 2.9 gives 2 and
      // -2.9 gives -2.
      return d >= -9.2e18 && d <= 9.2e18 ? static_cast<int64_t>(d) : 0;
    }
    case PLIST_BOOLEAN: {
      uint8_t b = 0;
      plist_get_bool_val(n, &b);
      return b;
    }
    default:
      return 0;
  }
}

bool NSKeyedUnarchiver::decodeBoolForKey(const std::string& key) {
  plist_t n = impl_->scalar(key);
  // Reals are compared as they are: going through decodeIntForKey would cut 0.5 to 0 and make it
  // false.
  if (n && plist_get_node_type(n) == PLIST_REAL) return decodeDoubleForKey(key) != 0;
  return decodeIntForKey(key) != 0;
}

double NSKeyedUnarchiver::decodeDoubleForKey(const std::string& key) {
  plist_t n = impl_->scalar(key);
  if (n && plist_get_node_type(n) == PLIST_REAL) {
    double d = 0;
    plist_get_real_val(n, &d);
    return d;
  }
  // Covers integers and booleans, so a stored true reads as 1.0; other types and absent keys give
  // 0.
  return static_cast<double>(decodeIntForKey(key));
}

void NSKeyedUnarchiver::failWithError() {
  // Takes effect when the factory returns: decodeObject then drops the object, and so does every
  // enclosing level.
  impl_->decoder->failed = true;
}

}  // namespace platform
