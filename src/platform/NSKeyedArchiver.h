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

class NSKeyedArchiver;
class NSKeyedUnarchiver;

// An object that writes itself by key; its class name picks its decoder when unarchived.
class NSCoding {
 public:
  virtual ~NSCoding() = default;
  virtual std::string archiveClassName() const = 0;
  virtual void encodeWithCoder(NSKeyedArchiver& coder) const = 0;
};

class NSKeyedArchiver {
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

  NSKeyedArchiver();
  ~NSKeyedArchiver();
  NSKeyedArchiver(const NSKeyedArchiver&) = delete;
  NSKeyedArchiver& operator=(const NSKeyedArchiver&) = delete;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
