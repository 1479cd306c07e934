// Keyed archives as NSKeyedArchiver writes them: a binary property list
//   { "$archiver": "NSKeyedArchiver", "$version": 100000, "$top": {"root": UID},
//     "$objects": ["$null", ...] }
// where containers are dictionaries with "$class" (a UID of {"$classname", "$classes"}) and
// members as UIDs: NSDictionary/NSMutableDictionary "NS.keys"/"NS.objects", NSArray/
// NSMutableArray "NS.objects"; strings, numbers, booleans and NSData are stored plainly; the
// null marker is an NSNull object and UID 0 ("$null") is nil. Classes that code themselves by key
// implement NSCoding and are decoded through a registry of factories by class name.
// Unarchiving untrusted bytes never crashes: bad UIDs, cycles, wrong types or truncation give an
// empty result.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Value.h"

namespace platform {

class KeyedArchiver;
class KeyedUnarchiver;

// An object that writes itself by key; its class name picks its decoder when unarchived.
class NSCoding {
 public:
  virtual ~NSCoding() = default;
  virtual std::string archiveClassName() const = 0;
  virtual void encodeWithCoder(KeyedArchiver& coder) const = 0;
};

class KeyedArchiver {
 public:
  // archivedDataWithRootObject: for plain values, one coded object, or an array of them.
  static std::string archivedDataWithRootObject(const Value& root);
  static std::string archivedDataWithRootObject(const NSCoding& root);
  static std::string archivedDataWithRootObject(
      const std::vector<std::shared_ptr<NSCoding>>& array);

  // Used inside encodeWithCoder. A null Value is encoded as NSNull; use encodeNil for nil.
  void encodeObject(const Value& object, const std::string& key);
  void encodeObject(const NSCoding& object, const std::string& key);
  void encodeObject(const std::vector<std::shared_ptr<NSCoding>>& array, const std::string& key);
  void encodeNil(const std::string& key);
  void encodeInt(int64_t value, const std::string& key);  // encodeInteger:forKey: too
  void encodeInteger(int64_t value, const std::string& key) { encodeInt(value, key); }
  void encodeBool(bool value, const std::string& key);
  void encodeDouble(double value, const std::string& key);

  KeyedArchiver();
  ~KeyedArchiver();
  KeyedArchiver(const KeyedArchiver&) = delete;
  KeyedArchiver& operator=(const KeyedArchiver&) = delete;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

class KeyedUnarchiver {
 public:
  // Makes an object of a registered class from the coder (initWithCoder:); null refuses it.
  using Factory = std::function<std::shared_ptr<NSCoding>(KeyedUnarchiver& coder)>;
  // Registers (or replaces) the decoder for a class name; thread-safe.
  static void registerClass(const std::string& className, Factory factory);

  // Plain values only: a coded object anywhere in the archive is an error. nil gives null.
  static std::optional<Value> unarchiveObjectWithData(const std::string& bytes);
  // A root of a registered class; null on any error or an unregistered class.
  static std::shared_ptr<NSCoding> unarchiveCodingObjectWithData(const std::string& bytes);
  // A root array whose every element is of a registered class.
  static std::optional<std::vector<std::shared_ptr<NSCoding>>> unarchiveCodingArrayWithData(
      const std::string& bytes);

  // Used inside a factory, on the object being decoded. Absent keys and wrong types give empty
  // optionals / zero / false; a malformed member marks the whole archive failed.
  bool containsValueForKey(const std::string& key) const;
  std::optional<Value> decodeObjectForKey(const std::string& key);  // plain values
  std::shared_ptr<NSCoding> decodeCodingObjectForKey(const std::string& key);
  std::optional<std::vector<std::shared_ptr<NSCoding>>> decodeCodingArrayForKey(
      const std::string& key);
  int64_t decodeIntForKey(const std::string& key);
  int64_t decodeIntegerForKey(const std::string& key) { return decodeIntForKey(key); }
  bool decodeBoolForKey(const std::string& key);
  double decodeDoubleForKey(const std::string& key);
  // The archive is rejected as a whole (a factory calls this on bad data).
  void failWithError();

  ~KeyedUnarchiver();
  KeyedUnarchiver(const KeyedUnarchiver&) = delete;
  KeyedUnarchiver& operator=(const KeyedUnarchiver&) = delete;

 private:
  KeyedUnarchiver();
  struct Impl;
  std::unique_ptr<Impl> impl_;
  friend struct UnarchiverAccess;
};

using NSKeyedArchiver = KeyedArchiver;
using NSKeyedUnarchiver = KeyedUnarchiver;

}  // namespace platform
