// The engine's file utilities: search paths starting at the bundle, whole-file reads, writable
// path.
#pragma once

#include <string>
#include <vector>

namespace cocos2d {

class FileUtils {
 public:
  static FileUtils* getInstance();

  void setSearchPaths(const std::vector<std::string>& paths);
  void addSearchPath(const std::string& path, bool front = false);
  const std::vector<std::string>& getSearchPaths() const { return searchPaths_; }

  // The first existing file among the search paths; an absolute path is taken as it is.
  // Empty when nothing is found.
  std::string fullPathForFilename(const std::string& filename) const;
  bool isFileExist(const std::string& filename) const;
  // Whole file through the search paths; empty when missing or unreadable.
  std::string getStringFromFile(const std::string& filename) const;
  std::string getDataFromFile(const std::string& filename) const;

  // Ends with '/'.
  std::string getWritablePath() const { return writablePath_; }
  void setWritablePath(const std::string& path);

 private:
  std::vector<std::string> searchPaths_;
  std::string writablePath_;
};

}  // namespace cocos2d
