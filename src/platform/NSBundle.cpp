// NSBundle resources are looked up by plain name only, never by a path that leaves the bundle.
#include "platform/NSBundle.h"

#include "platform/InputFile.h"
#include "platform/Plist.h"

namespace platform {

namespace {

// libplist ends a string at its first zero byte, so a NUL inside a binary property list's
// string is only seen in the bytes: an ASCII (0x5_) or UTF-16 (0x6_) string object that starts
// with the text read back, then a zero, within its stated length.
bool stringCutShort(const std::string& bytes, const std::string& text) {
  if (bytes.rfind("bplist", 0) != 0 || text.empty()) return false;
  std::string utf16;
  for (char c : text) utf16 += {'\0', c};
  for (int wide = 0; wide < 2; ++wide) {
    const std::string& needle = wide ? utf16 : text;
    for (size_t at = bytes.find(needle); at != std::string::npos; at = bytes.find(needle, at + 1)) {
      unsigned marker = wide ? 0x60 : 0x50;
      uint64_t length = 0;
      auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
      if (at >= 1 && (byte(at - 1) & 0xF0) == marker && (byte(at - 1) & 0x0F) != 0x0F) {
        length = byte(at - 1) & 0x0F;
      } else {
        // A long string: 0x_F, then an integer object (0x1N, 2^N big-endian bytes).
        for (unsigned n = 0; n < 4 && length == 0; ++n) {
          size_t size = size_t{1} << n;
          if (at < size + 2) break;
          size_t head = at - size - 2;
          if (byte(head) != (marker | 0x0F) || byte(head + 1) != (0x10 | n)) continue;
          for (size_t i = 0; i < size; ++i) length = length << 8 | byte(head + 2 + i);
        }
      }
      // The text read back stopped at a zero byte (one or two of them for UTF-16).
      size_t end = at + needle.size();
      bool zero = end + static_cast<size_t>(wide) < bytes.size() && bytes[end] == '\0' &&
                  (!wide || bytes[end + 1] == '\0');
      if (length > text.size() && zero) return true;
    }
  }
  return false;
}

}  // namespace

NSBundle& NSBundle::main() {
  static NSBundle bundle;
  return bundle;
}

bool NSBundle::load(const std::filesystem::path& dir, std::string* error) {
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) {
    if (error) *error = "bundle directory not found: " + dir.string();
    return false;
  }
  std::filesystem::path path = std::filesystem::absolute(dir, ec).lexically_normal();
  std::filesystem::path plist = path / "Info.plist";
  auto fail = [&](const std::string& why) {
    if (error) *error = plist.string() + ": " + why;
    return false;
  };
  std::string bytes, why;
  if (readInputFile(plist, bytes, &why) != InputFileStatus::ok)
    return fail(why + " (a bundle needs an Info.plist with its CFBundleIdentifier)");
  std::optional<Value> info = parsePlist(bytes);
  if (!info) return fail("not a property list");
  if (!info->isDictionary()) return fail("not a dictionary");
  // The identifier names the home directory: a NUL would silently cut that name short, and
  // anything but the letters, digits, '-' and '.' Apple allows could leave it.
  auto id = info->stringFor("CFBundleIdentifier");
  if (!id) return fail("no CFBundleIdentifier text");
  if (id->find('\0') != std::string::npos || stringCutShort(bytes, *id))
    return fail("CFBundleIdentifier contains a NUL");
  if (id->empty() || *id == "." || *id == ".." ||
      id->find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-.") !=
          std::string::npos)
    return fail("CFBundleIdentifier \"" + id->substr(0, 200) +
                "\" may hold only letters, digits, '-' and '.'");
  path_ = path;
  info_ = std::move(*info);
  return true;
}

std::string NSBundle::identifier() const {
  return info_.stringFor("CFBundleIdentifier").value_or("");
}

std::string NSBundle::displayName() const {
  if (auto n = info_.stringFor("CFBundleDisplayName")) return *n;
  return info_.stringFor("CFBundleName").value_or("");
}

std::string NSBundle::version() const {
  return info_.stringFor("CFBundleVersion").value_or("");
}

std::vector<std::string> NSBundle::urlSchemes() const {
  std::vector<std::string> out;
  const Value* types = info_.find("CFBundleURLTypes");
  if (!types || !types->isArray()) return out;
  for (const auto& t : *types->array()) {
    const Value* schemes = t.find("CFBundleURLSchemes");
    if (!schemes || !schemes->isArray()) continue;
    for (const auto& s : *schemes->array())
      if (s.isString()) out.push_back(*s.string());
  }
  return out;
}

std::optional<std::string> NSBundle::firstURLScheme() const {
  const Value* types = info_.find("CFBundleURLTypes");
  if (!types || !types->array() || types->array()->empty()) return std::nullopt;
  const Value* schemes = types->array()->front().find("CFBundleURLSchemes");
  if (!schemes || !schemes->array()) return std::nullopt;
  for (const auto& s : *schemes->array())
    if (s.string()) return *s.string();
  return std::nullopt;
}

std::optional<std::filesystem::path> NSBundle::pathForResource(const std::string& name,
                                                               const std::string& type) const {
  if (path_.empty() || name.empty() || name.find('/') != std::string::npos ||
      type.find('/') != std::string::npos || name == "..")
    return std::nullopt;
  std::filesystem::path p = path_ / (type.empty() ? name : name + "." + type);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(p, ec)) return std::nullopt;
  return p;
}

}  // namespace platform
