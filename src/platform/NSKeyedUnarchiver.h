// Reading keyed archives (the format is described in NSKeyedArchiver.h, whose source reads and
// writes it). Unarchiving untrusted bytes never crashes: bad UIDs, cycles, wrong types or
// truncation give an empty result.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/NSKeyedArchiver.h"
#include "platform/Value.h"

namespace platform {

class NSKeyedUnarchiver {
 public:
  // Makes an object of a registered class from the coder (initWithCoder:); null refuses it.
  using Factory = std::function<std::shared_ptr<NSCoding>(NSKeyedUnarchiver& coder)>;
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

  ~NSKeyedUnarchiver();
  NSKeyedUnarchiver(const NSKeyedUnarchiver&) = delete;
  NSKeyedUnarchiver& operator=(const NSKeyedUnarchiver&) = delete;

 private:
  NSKeyedUnarchiver();
  struct Impl;
  std::unique_ptr<Impl> impl_;
  friend struct UnarchiverAccess;
};

}  // namespace platform
