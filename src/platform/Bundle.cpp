// Bundle resources are looked up by plain name only, never by a path that leaves the bundle.
#include "platform/Bundle.h"

#include "platform/InputFile.h"
#include "platform/Plist.h"

namespace platform {

Bundle& Bundle::main() {
  static Bundle bundle;
  return bundle;
}

// Works in locals and assigns path_ and info_ only at the end, so a failed load leaves the
// previously loaded bundle as it was.
bool Bundle::load(const std::filesystem::path& dir, std::string* error) {
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) {
    if (error) *error = "bundle directory not found: " + dir.string();
    return false;
  }
  // Made absolute so that later lookups do not depend on the working directory.
  std::filesystem::path path = std::filesystem::absolute(dir, ec).lexically_normal();
  std::string bytes;
  std::optional<Value> info;
  std::string why;
  switch (readInputFile(path / "Info.plist", bytes, &why)) {
    // A bundle without Info.plist still loads, with an empty dictionary; only a file that exists
    // but cannot be read is an error.
    case InputFileStatus::missing:
      break;
    case InputFileStatus::failed:
      if (error) *error = (path / "Info.plist").string() + ": " + why;
      return false;
    case InputFileStatus::ok:
      info = parsePlist(bytes);
      break;
  }
  // A plist that does not parse, or whose root is not a dictionary, counts as an empty one.
  Value dict = info && info->isDictionary() ? *info : Value(Value::Dictionary{});
  // The identifier names the home directory: a NUL would silently cut that name short.
  if (auto id = dict.stringFor("CFBundleIdentifier"); id && id->find('\0') != std::string::npos) {
    if (error) *error = (path / "Info.plist").string() + ": CFBundleIdentifier contains a NUL";
    return false;
  }
  path_ = path;
  info_ = std::move(dict);
  return true;
}

std::string Bundle::identifier() const {
  return info_.stringFor("CFBundleIdentifier").value_or("");
}

std::string Bundle::displayName() const {
  if (auto n = info_.stringFor("CFBundleDisplayName")) return *n;
  return info_.stringFor("CFBundleName").value_or("");
}

std::string Bundle::version() const {
  return info_.stringFor("CFBundleVersion").value_or("");
}

std::vector<std::string> Bundle::urlSchemes() const {
  std::vector<std::string> out;
  const Value* types = info_.find("CFBundleURLTypes");
  if (!types || !types->isArray()) return out;
  // Entries of the wrong shape are skipped one by one, so the remaining schemes still come
  // through, in file order and with duplicates kept.
  for (const auto& t : *types->array()) {
    const Value* schemes = t.find("CFBundleURLSchemes");
    if (!schemes || !schemes->isArray()) continue;
    for (const auto& s : *schemes->array())
      if (s.isString()) out.push_back(*s.string());
  }
  return out;
}

std::optional<std::filesystem::path> Bundle::pathForResource(const std::string& name,
                                                             const std::string& type) const {
  // path_ is empty until a load succeeds, so nothing is found before then. With the separators
  // refused, "icon" and "png" can only mean icon.png directly inside the bundle directory.
  if (path_.empty() || name.empty() || name.find('/') != std::string::npos ||
      type.find('/') != std::string::npos || name == "..")
    return std::nullopt;
  std::filesystem::path p = path_ / (type.empty() ? name : name + "." + type);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(p, ec)) return std::nullopt;
  return p;
}

}  // namespace platform
