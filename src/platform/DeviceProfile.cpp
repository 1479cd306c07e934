// Profiles merge over defaults so that a test names only what it changes.
#include "platform/DeviceProfile.h"

#include "platform/InputFile.h"
#include "platform/Json.h"

namespace platform {

namespace {
// Merges key by key only where both sides are dictionaries. Anything else, including an array or a
// null, replaces the base value whole, while an empty dictionary changes nothing.
void mergeInto(Value& base, const Value& overlay) {
  if (base.isDictionary() && overlay.isDictionary()) {
    for (const auto& [k, v] : *overlay.dictionary()) {
      auto& d = *base.dictionary();
      auto it = d.find(k);
      if (it == d.end()) {
        d[k] = v;
      } else {
        // Recursing keeps the sibling keys: an overlay of {"screen": {"scale": 3}} leaves width at
        // 375.
        mergeInto(it->second, v);
      }
    }
    return;
  }
  base = overlay;
}
}  // namespace

DeviceProfile& DeviceProfile::current() {
  static DeviceProfile profile;
  return profile;
}

DeviceProfile::DeviceProfile() : value_(defaults()) {}

Value DeviceProfile::defaults() {
  auto parsed = parseJson(R"({
    "machine": "iPhone7,2",
    "systemName": "iOS",
    "systemVersion": "9.3.5",
    "model": "iPhone",
    "identifierForVendor": "6F1C2A4E-8B3D-4C5E-9F70-1A2B3C4D5E6F",
    "screen": {"width": 375, "height": 667, "scale": 2, "modeWidth": 750, "modeHeight": 1334},
    "network": {"status": "wifi", "radio": "CTRadioAccessTechnologyLTE"},
    "carrier": {"name": "China Mobile", "mcc": "460", "mnc": "00", "isoCountryCode": "cn"},
    "installedSchemes": [],
    "video": {"duration": 3.0},
    "hardwareModel": "N61AP",
    "interfaces": {"en0": "192.168.1.23"}
  })");
  return parsed ? *parsed : Value(Value::Dictionary{});
}

bool DeviceProfile::load(const std::filesystem::path& path, std::string* error) {
  std::string text;
  std::string why;
  // Parsing and checking come before merge(), so a failure at either step leaves value_ as it was.
  if (readInputFile(path, text, &why) != InputFileStatus::ok) {
    if (error) *error = path.string() + ": " + why;
    return false;
  }
  std::string err;
  auto v = parseJson(text, &err);
  if (!v || !v->isDictionary()) {
    if (error) *error = v ? "device profile is not a JSON object" : err;
    return false;
  }
  // Merges into what value_ holds now. Loading a second profile therefore keeps the keys of the
  // first unless reset() is called in between.
  merge(*v);
  return true;
}

void DeviceProfile::reset() {
  value_ = defaults();
}

void DeviceProfile::merge(const Value& overlay) {
  mergeInto(value_, overlay);
}

// Walks one dictionary level for each part of the path: "screen.scale" looks up "screen" and then
// "scale" inside it. A key that itself contains a dot cannot be reached. Use the result before the
// next load(), merge() or reset(), which may replace the value it points to.
const Value* DeviceProfile::at(const std::string& dottedPath) const {
  const Value* v = &value_;
  size_t start = 0;
  while (v) {
    size_t dot = dottedPath.find('.', start);
    v = v->find(
        dottedPath.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return v;
}

// Nothing is converted: a number stored under this path gives the fallback, not its digits.
// number() and flag() are as strict about their own types.
std::string DeviceProfile::string(const std::string& p, const std::string& fallback) const {
  const Value* v = at(p);
  return v && v->isString() ? *v->string() : fallback;
}

double DeviceProfile::number(const std::string& p, double fallback) const {
  const Value* v = at(p);
  return v && v->isNumber() ? v->asDouble() : fallback;
}

bool DeviceProfile::flag(const std::string& p, bool fallback) const {
  const Value* v = at(p);
  return v && v->isBool() ? v->asBool() : fallback;
}

std::optional<std::string> DeviceProfile::optionalString(const std::string& dottedPath) const {
  const Value* v = at(dottedPath);
  // An empty string counts as missing here, whereas string() returns it as it is.
  if (!v || !v->string() || v->string()->empty()) return std::nullopt;
  return *v->string();
}

}  // namespace platform
