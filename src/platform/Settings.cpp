// Settings are strings; numbers and booleans in the file are kept as their text.
#include "platform/Settings.h"

#include <cstdlib>

#include "platform/InputFile.h"
#include "platform/Json.h"

namespace platform {

// Keeps settings as text in two maps under one mutex: loadFile fills one from JSON, set fills the
// other. Lookups go through find, which tries the set values first, so a file loaded later cannot
// displace them. The typed readers convert the text on each call and return the caller's fallback
// when it is absent or unusable.
Settings& Settings::shared() {
  static Settings s;
  return s;
}

bool Settings::loadFile(const std::filesystem::path& path, std::string* error) {
  std::string text;
  switch (readInputFile(path, text, error)) {
    case InputFileStatus::missing:
      return true;
    case InputFileStatus::failed:
      return false;
    case InputFileStatus::ok:
      break;
  }
  std::string err;
  auto v = parseJson(text, &err);
  if (!v || !v->isDictionary()) {
    if (error) *error = v ? "settings file is not a JSON object" : err;
    return false;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  // Merges into what is already loaded: a key the new file lacks keeps its old value, and so does
  // one whose new value is null, an array or an object.
  for (const auto& [k, val] : *v->dictionary()) {
    if (val.isBool()) {
      values_[k] = val.asBool() ? "true" : "false";
    } else if (val.isString() || val.isNumber()) {
      values_[k] = val.asString();
    }
  }
  return true;
}

void Settings::set(const std::string& key, const std::string& value) {
  std::lock_guard<std::mutex> lock(mutex_);
  overrides_[key] = value;
}

bool Settings::setFromArgument(const std::string& kv) {
  // Splits at the first '=', so "a=b=c" stores "b=c" under "a", and "a=" stores an empty value.
  size_t eq = kv.find('=');
  if (eq == std::string::npos || eq == 0) return false;
  set(kv.substr(0, eq), kv.substr(eq + 1));
  return true;
}

std::optional<std::string> Settings::find(const std::string& key) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (auto it = overrides_.find(key); it != overrides_.end()) return it->second;
  if (auto it = values_.find(key); it != values_.end()) return it->second;
  return std::nullopt;
}

std::string Settings::get(const std::string& key, const std::string& fallback) const {
  return find(key).value_or(fallback);
}

double Settings::number(const std::string& key, double fallback) const {
  auto v = find(key);
  // Empty text needs its own test, since strtod would stop at the terminator and yield 0.
  if (!v || v->empty()) return fallback;
  char* end = nullptr;
  double d = std::strtod(v->c_str(), &end);
  // The whole text must be consumed: "25" gives 25, "25s" the fallback.
  return end && *end == '\0' ? d : fallback;
}

bool Settings::flag(const std::string& key, bool fallback) const {
  auto v = find(key);
  if (!v) return fallback;
  if (*v == "true" || *v == "1" || *v == "yes" || *v == "YES") return true;
  if (*v == "false" || *v == "0" || *v == "no" || *v == "NO") return false;
  return fallback;
}

void Settings::clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  values_.clear();
  overrides_.clear();
}

}  // namespace platform
