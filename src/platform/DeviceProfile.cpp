// Profiles merge over defaults so that a test names only what it changes.
#include "platform/DeviceProfile.h"

#include <date/tz.h>

#include <cmath>
#include <cstdio>

#include "platform/Json.h"
#include "platform/JsonFile.h"

namespace platform {

namespace {

// locate_zone throws for a name it does not know; turning that into false lets checkProfile report
// it like other unsuitable values.
bool knownZone(const std::string& name) {
  try {
    return date::locate_zone(name) != nullptr;
  } catch (const std::exception&) {
    return false;
  }
}

bool suits(const ProfileRow& row, const Value& v) {
  switch (row.type) {
    case ProfileType::text:
      return v.isString();
    case ProfileType::number:
      // Both bounds are inclusive: a video.duration of 0 or 86400 passes.
      return v.isNumber() && std::isfinite(v.asDouble()) && v.asDouble() >= row.min &&
             v.asDouble() <= row.max;
    case ProfileType::object:
      return v.isDictionary();
    case ProfileType::texts:
      if (!v.isArray()) return false;
      for (const auto& e : *v.array())
        if (!e.isString()) return false;
      return true;
    case ProfileType::textMap:
      if (!v.isDictionary()) return false;
      // Null is allowed as a member so that a profile can blank one default: {"interfaces":
      // {"en0": null}} removes the address, whereas leaving en0 out would keep it.
      for (const auto& [name, e] : *v.dictionary())
        if (!e.isString() && !e.isNull()) return false;
      return true;
    case ProfileType::network:
      return v.isString() &&
             (*v.string() == "wifi" || *v.string() == "cellular" || *v.string() == "none");
    case ProfileType::zone:
      return v.isString() && knownZone(*v.string());
  }
  return false;
}

// Empty when every value suits its row; unknown keys are collected, not refused.
std::string checkProfile(const Value& object, const std::string& prefix,
                         std::vector<std::string>& unknown) {
  // Goes down the object with the dotted key built so far: inside "screen", the member "scale" is
  // looked up as "screen.scale". The first unsuitable value ends the check, and its message
  // travels up through the recursion.
  for (const auto& [k, v] : *object.dictionary()) {
    std::string key = prefix.empty() ? k : prefix + "." + k;
    const ProfileRow* row = findProfileRow(key);
    if (!row) {
      // An unknown object is named once by its own key; its members are not looked at.
      unknown.push_back(key);
      continue;
    }
    // Null suits every known row, whatever its type.
    if (v.isNull()) continue;
    if (!suits(*row, v)) {
      std::string shown = writeJson(v);
      if (shown.size() > 200) shown = shown.substr(0, 200) + "...";
      return key + ": " + shown + " cannot be used; expected " + profileAccepts(*row);
    }
    // Only object rows have member rows. The names in a textMap are free, so going into
    // "interfaces" would report "interfaces.en0" as unknown.
    if (row->type == ProfileType::object) {
      std::string why = checkProfile(v, key, unknown);
      if (!why.empty()) return why;
    }
  }
  return {};
}
// Dictionaries merge key by key and anything else is replaced whole. {"screen": {"scale": 3}}
// keeps the default width of 375, while an "installedSchemes" array takes the place of the old one
// instead of adding to it.
void mergeInto(Value& base, const Value& overlay) {
  if (base.isDictionary() && overlay.isDictionary()) {
    for (const auto& [k, v] : *overlay.dictionary()) {
      auto& d = *base.dictionary();
      auto it = d.find(k);
      if (it == d.end()) {
        d[k] = v;
      } else {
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

// Matches the full dotted key exactly. The result points into the constant table, so it stays
// valid for the whole run.
const ProfileRow* findProfileRow(std::string_view key) {
  for (const auto& row : kProfileRows)
    if (row.key == key) return &row;
  return nullptr;
}

std::string profileAccepts(const ProfileRow& row) {
  auto text = [](double d) {
    char buf[32];
    // %g drops trailing zeros and keeps six significant digits, so 0.1 and 100000 read as written
    // but 1000000 is shown as 1e+06.
    std::snprintf(buf, sizeof buf, "%g", d);
    return std::string(buf);
  };
  switch (row.type) {
    case ProfileType::text:
      return "a text";
    case ProfileType::number:
      return "a number from " + text(row.min) + " to " + text(row.max);
    case ProfileType::object:
      return "an object";
    case ProfileType::texts:
      return "an array of texts";
    case ProfileType::textMap:
      return "an object of texts";
    case ProfileType::network:
      return "wifi, cellular or none";
    case ProfileType::zone:
      return "a time zone the time-zone database knows, such as \"Asia/Shanghai\"";
  }
  return {};
}

bool DeviceProfile::load(const std::filesystem::path& path, std::string* error,
                         std::vector<std::string>* unknown) {
  Value object;
  if (readJsonObjectFile(path, object, error) != InputFileStatus::ok) return false;
  std::vector<std::string> unread;
  // The whole object is checked before any of it is merged, so one bad value cannot leave the
  // profile half changed.
  std::string why = checkProfile(object, "", unread);
  if (!why.empty()) {
    if (error) *error = path.string() + ": " + why;
    return false;
  }
  // Filled only on success; after a refusal the caller's list is untouched.
  if (unknown) *unknown = std::move(unread);
  // Merges over what the profile holds now, so values from an earlier load or merge remain unless
  // reset() is called first.
  merge(object);
  return true;
}

void DeviceProfile::reset() {
  value_ = defaults();
}

void DeviceProfile::merge(const Value& overlay) {
  mergeInto(value_, overlay);
}

// The pointer leads into value_, so do not keep it across merge(), reset() or load(), which may
// replace what it points to.
const Value* DeviceProfile::at(const std::string& dottedPath) const {
  const Value* v = &value_;
  size_t start = 0;
  while (v) {
    size_t dot = dottedPath.find('.', start);
    // For "screen.scale" the first pass takes characters 0 to 5, "screen", and start becomes 7;
    // the second finds no dot and takes the rest, "scale". A missing member makes v null and ends
    // the loop.
    v = v->find(
        dottedPath.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return v;
}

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
  // string() is null for a value that is not text, so this test covers the type as well.
  if (!v || !v->string() || v->string()->empty()) return std::nullopt;
  return *v->string();
}

}  // namespace platform
