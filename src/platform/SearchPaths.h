// NSSearchPathForDirectoriesInDomains for the user domain: the home directory's Documents,
// Library and Library/Caches, tilde-expanded, no trailing separator.
#pragma once

#include <string>
#include <vector>

namespace platform {

enum NSSearchPathDirectory {
  NSLibraryDirectory = 5,
  NSDocumentDirectory = 9,
  NSCachesDirectory = 13
};
enum NSSearchPathDomainMask { NSUserDomainMask = 1 };

std::vector<std::string> NSSearchPathForDirectoriesInDomains(NSSearchPathDirectory directory,
                                                             NSSearchPathDomainMask domain,
                                                             bool expandTilde);

}  // namespace platform
