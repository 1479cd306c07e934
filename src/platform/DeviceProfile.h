// What the platform reports about the device, read from a JSON device profile merged over
// built-in defaults (an iPhone 6 on Wi-Fi). Its keys are the rows of kProfileRows (dotted for
// members of objects). A null "carrier" means no carrier; null values elsewhere mean the
// platform reports nothing.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Value.h"

namespace platform {

enum class ProfileType {
  text,
  number,
  object,   // its members are rows of their own
  texts,    // an array of texts
  textMap,  // an object of texts under any names
  network,  // wifi, cellular or none
  zone,     // a name the time-zone database knows
};

struct ProfileRow {
  std::string_view key;
  ProfileType type;
  std::string_view meaning;
  double min = 0, max = 0;  // number
};

inline constexpr ProfileRow kProfileRows[] = {
    {"machine", ProfileType::text, "machine identifier (hw.machine)"},
    {"hardwareModel", ProfileType::text, "board name (hw.model)"},
    {"systemName", ProfileType::text, "system name"},
    {"systemVersion", ProfileType::text, "system version"},
    {"model", ProfileType::text, "model"},
    {"name", ProfileType::text, "the device's name (none: the model)"},
    {"identifierForVendor", ProfileType::text, "identifier for vendor"},
    {"screen", ProfileType::object, "the main screen"},
    {"screen.width", ProfileType::number, "bounds width in points", 1, 100000},
    {"screen.height", ProfileType::number, "bounds height in points", 1, 100000},
    {"screen.scale", ProfileType::number, "pixels per point", 0.1, 100},
    {"screen.modeWidth", ProfileType::number, "display mode width in pixels", 1, 1000000},
    {"screen.modeHeight", ProfileType::number, "display mode height in pixels", 1, 1000000},
    {"network", ProfileType::object, "the network"},
    {"network.status", ProfileType::network, "reachability until a network event"},
    {"network.radio", ProfileType::text, "radio access technology"},
    {"network.unreachableHosts", ProfileType::texts, "hosts reported as not reachable"},
    {"carrier", ProfileType::object, "the carrier (null: none)"},
    {"carrier.name", ProfileType::text, "carrier name"},
    {"carrier.mcc", ProfileType::text, "mobile country code"},
    {"carrier.mnc", ProfileType::text, "mobile network code"},
    {"carrier.isoCountryCode", ProfileType::text, "ISO country code"},
    {"installedSchemes", ProfileType::texts, "URL schemes other installed apps answer"},
    {"video", ProfileType::object, "the opening video"},
    {"video.duration", ProfileType::number, "its duration in seconds (0: from its MP4 header)", 0,
     86400},
    {"interfaces", ProfileType::textMap, "IPv4 address of each network interface, by name"},
    {"timeZone", ProfileType::zone, "time zone of the payment log (none: the machine's)"},
};

const ProfileRow* findProfileRow(std::string_view key);
// What the type accepts, for messages and the README.
std::string profileAccepts(const ProfileRow& row);

class DeviceProfile {
 public:
  static DeviceProfile& current();
  static Value defaults();

  // Merges the file's object over the defaults. False (profile unchanged) when the file cannot be
  // read, is not a JSON object or holds a value its key cannot use; `error` says why, with the
  // path. Keys outside the table are named in `unknown` and ignored.
  bool load(const std::filesystem::path& path, std::string* error = nullptr,
            std::vector<std::string>* unknown = nullptr);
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
