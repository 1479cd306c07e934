// What the platform reports about the device, read from a JSON device profile merged over
// built-in defaults (an iPhone 6 on Wi-Fi). Keys: "machine", "systemName", "systemVersion",
// "model", "identifierForVendor", "screen" {width, height, scale, modeWidth, modeHeight},
// "network" {status: wifi|cellular|none, radio}, "carrier" {name, mcc, mnc, isoCountryCode},
// "installedSchemes" [..], "video" {duration}; also "name" (the device's name), "hardwareModel"
// ("hw.model", e.g. "N61AP"), "interfaces" {"en0": IPv4 text, ...} and
// "network.unreachableHosts" [host names the reachability monitor reports as not reachable]
// and "timeZone" (an IANA name such as "Asia/Shanghai"; absent: the machine's zone).
// A null "carrier" means no carrier; null values elsewhere mean the platform reports nothing.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/Value.h"

namespace platform {

class DeviceProfile {
 public:
  static DeviceProfile& current();
  static Value defaults();

  // Merges the file's object over the defaults. False (profile unchanged) when the file cannot be
  // read or is not a JSON object; `error` says why.
  bool load(const std::filesystem::path& path, std::string* error = nullptr);
  void reset();                      // back to the defaults
  void merge(const Value& overlay);  // tests adjust single values

  const Value& value() const { return value_; }
  // Dotted paths ("screen.scale"); the fallback when absent or of another type.
  const Value* at(const std::string& dottedPath) const;
  std::string string(const std::string& dottedPath, const std::string& fallback = {}) const;
  double number(const std::string& dottedPath, double fallback = 0) const;
  bool flag(const std::string& dottedPath, bool fallback = false) const;
  // Text that may be missing: empty optional when absent, null, "" or not text.
  std::optional<std::string> optionalString(const std::string& dottedPath) const;

 private:
  DeviceProfile();
  Value value_;
};

}  // namespace platform
