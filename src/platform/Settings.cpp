// Settings are strings; numbers and booleans in the file are kept as their text. Each value is
// read the one way check() accepts it, so what the host let through is what the readers get.
#include "platform/Settings.h"

#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/JsonFile.h"
#include "platform/URLParts.h"

namespace platform {

namespace {

std::optional<double> readNumber(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  double d = std::strtod(text.c_str(), &end);
  if (*end != '\0' || !std::isfinite(d) || errno == ERANGE) return std::nullopt;
  return d;
}

// Decimal digits, or hexadecimal ones after "0x".
std::optional<uint64_t> readWhole(const std::string& text) {
  bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  std::string digits = hex ? text.substr(2) : text;
  if (digits.empty() ||
      digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") != std::string::npos)
    return std::nullopt;
  errno = 0;
  uint64_t v = std::strtoull(digits.c_str(), nullptr, hex ? 16 : 10);
  if (errno == ERANGE) return std::nullopt;
  return v;
}

std::optional<bool> readFlag(const std::string& text) {
  if (text == "true") return true;
  if (text == "false") return false;
  return std::nullopt;
}

// A number or whole number row's value as check() accepts it: of the row's type and within its
// range. The readers take only what this gives, so a value the host would refuse never reaches
// its reader, not even in a process that never ran check().
std::optional<double> numberOf(const SettingRow& row, const std::string& text) {
  auto d = readNumber(text);
  if (!d || *d < row.min || *d > row.max) return std::nullopt;
  return d;
}

std::optional<uint64_t> wholeOf(const SettingRow& row, const std::string& text) {
  auto v = readWhole(text);
  if (!v || static_cast<double>(*v) < row.min || static_cast<double>(*v) > row.max)
    return std::nullopt;
  return v;
}

std::string numberText(double d) {
  char buf[64];
  if (d == std::floor(d) && std::fabs(d) < 1e16) {
    std::snprintf(buf, sizeof buf, "%.0f", d);
  } else {
    std::snprintf(buf, sizeof buf, "%g", d);
  }
  return buf;
}

}  // namespace

std::string settingAccepts(const SettingRow& row) {
  switch (row.type) {
    case SettingType::text:
      return "any text";
    case SettingType::flag:
      return "true or false";
    case SettingType::number:
      return "a finite number from " + numberText(row.min) + " to " + numberText(row.max);
    case SettingType::whole:
      return "a whole number from " + numberText(row.min) + " to " + numberText(row.max) +
             " (decimal, or hexadecimal after 0x)";
    case SettingType::url:
      return "an absolute http or https URL";
    case SettingType::engine:
      return "headless or chromium";
  }
  return {};
}

std::string checkSettingValue(const SettingRow& row, const std::string& value) {
  bool ok = true;
  switch (row.type) {
    case SettingType::text:
      break;
    case SettingType::flag:
      ok = readFlag(value).has_value();
      break;
    case SettingType::number:
      ok = numberOf(row, value).has_value();
      break;
    case SettingType::whole:
      ok = wholeOf(row, value).has_value();
      break;
    case SettingType::url:
      ok = isHTTPURL(value);
      break;
    case SettingType::engine:
      ok = value == "headless" || value == "chromium";
      break;
  }
  if (ok) return {};
  std::string shown = row.secret ? "its value (not shown)" : "\"" + value.substr(0, 200) + "\"";
  return std::string(row.key) + ": " + shown + " cannot be used; expected " + settingAccepts(row);
}

// Keeps settings as text in two maps under one mutex: loadFile fills one from JSON, set fills the
// other. Lookups go through find, which tries the set values first, so a file loaded later cannot
// displace them. The typed readers convert the text on each call and return the caller's fallback
// when it is absent or unusable.
Settings& Settings::shared() {
  static Settings s;
  return s;
}

bool Settings::loadFile(const std::filesystem::path& path, std::string* error,
                        std::vector<std::string>* unknown) {
  Value object;
  switch (readJsonObjectFile(path, object, error)) {
    case InputFileStatus::missing:
      return true;
    case InputFileStatus::failed:
      return false;
    case InputFileStatus::ok:
      break;
  }
  std::map<std::string, std::string, std::less<>> read;
  for (const auto& [k, val] : *object.dictionary()) {
    const SettingRow* row = settingRow(k);
    if (!row) {
      if (unknown) unknown->push_back(k);
      continue;
    }
    if (val.isBool()) {
      read[k] = val.asBool() ? "true" : "false";
    } else if (val.isString() || val.isNumber()) {
      read[k] = val.asString();
    } else {
      if (error) *error = path.string() + ": " + k + ": expected " + settingAccepts(*row);
      return false;
    }
  }
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& [k, v] : read) values_[k] = std::move(v);
  return true;
}

const SettingRow* settingRow(std::string_view key) {
  size_t i = findSettingRow(key);
  return i == std::size(kSettingRows) ? nullptr : &kSettingRows[i];
}

void Settings::set(const std::string& key, const std::string& value) {
  std::lock_guard<std::mutex> lock(mutex_);
  overrides_[key] = value;
}

bool Settings::setFromArgument(const std::string& kv, std::string* error) {
  size_t eq = kv.find('=');
  if (eq == std::string::npos || eq == 0) {
    if (error) *error = "--set needs KEY=VALUE";
    return false;
  }
  std::string key = kv.substr(0, eq);
  if (!settingRow(key)) {
    if (error) *error = "unknown setting " + key.substr(0, 200) + " (see --help-settings)";
    return false;
  }
  set(key, kv.substr(eq + 1));
  return true;
}

std::string Settings::check() const {
  for (const auto& row : kSettingRows) {
    if (auto v = lookup(row.key)) {
      std::string why = checkSettingValue(row, *v);
      if (!why.empty()) return why;
    }
  }
  return {};
}

std::optional<std::string> Settings::lookup(std::string_view key) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (auto it = overrides_.find(key); it != overrides_.end()) return it->second;
  if (auto it = values_.find(key); it != values_.end()) return it->second;
  return std::nullopt;
}

std::optional<std::string> Settings::find(SettingKey key) const {
  return lookup(key.row().key);
}

std::string Settings::get(SettingKey key) const {
  return find(key).value_or(std::string(key.row().fallback));
}

double Settings::number(SettingKey key) const {
  if (auto v = find(key))
    if (auto d = numberOf(key.row(), *v)) return *d;
  return numberOf(key.row(), std::string(key.row().fallback)).value_or(0);
}

uint64_t Settings::whole(SettingKey key) const {
  if (auto v = find(key))
    if (auto w = wholeOf(key.row(), *v)) return *w;
  return wholeOf(key.row(), std::string(key.row().fallback)).value_or(0);
}

bool Settings::flag(SettingKey key) const {
  if (auto v = find(key))
    if (auto f = readFlag(*v)) return *f;
  return readFlag(std::string(key.row().fallback)).value_or(false);
}

void Settings::clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  values_.clear();
  overrides_.clear();
}

}  // namespace platform
