// File lookups never leave the search paths for relative names, so a script cannot reach
// outside them with "..".
#include "engine/FileUtils.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace cocos2d {

namespace fs = std::filesystem;

// Resolves file names against an ordered list of directories and reads whole files from the
// result. The existence check and both readers go through the same lookup, so they agree on which
// file a name means. The order of the search paths decides which of two files with the same name
// wins.
FileUtils* FileUtils::getInstance() {
  static FileUtils instance;
  return &instance;
}

void FileUtils::setSearchPaths(const std::vector<std::string>& paths) {
  searchPaths_.clear();
  for (const auto& p : paths) addSearchPath(p);
}

void FileUtils::addSearchPath(const std::string& path, bool front) {
  std::string p = path;
  // Lookups join directory and name by plain concatenation, so the slash is added here: "res" with
  // "a.lua" gives "res/a.lua".
  if (!p.empty() && p.back() != '/') p += '/';
  if (front) {
    searchPaths_.insert(searchPaths_.begin(), p);
  } else {
    searchPaths_.push_back(p);
  }
}

void FileUtils::setWritablePath(const std::string& path) {
  writablePath_ = path;
  if (!writablePath_.empty() && writablePath_.back() != '/') writablePath_ += '/';
}

std::string FileUtils::fullPathForFilename(const std::string& filename) const {
  if (filename.empty()) return {};
  std::error_code ec;
  if (filename[0] == '/') {
    return fs::is_regular_file(filename, ec) ? filename : std::string();
  }
  fs::path rel(filename);
  // Whole path components are compared: "a/../b.lua" is refused, while "a..b.lua" passes.
  for (const auto& part : rel) {
    if (part == "..") return {};
  }
  for (const auto& dir : searchPaths_) {
    std::string candidate = dir + filename;
    if (fs::is_regular_file(candidate, ec)) return candidate;
  }
  return {};
}

bool FileUtils::isFileExist(const std::string& filename) const {
  return !fullPathForFilename(filename).empty();
}

std::string FileUtils::getDataFromFile(const std::string& filename) const {
  std::string path = fullPathForFilename(filename);
  // An empty file gives the same result as a missing one; isFileExist tells them apart.
  if (path.empty()) return {};
  std::ifstream f(path, std::ios::binary);
  if (!f) return {};
  std::ostringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

std::string FileUtils::getStringFromFile(const std::string& filename) const {
  return getDataFromFile(filename);
}

}  // namespace cocos2d
