// Search paths resolve inside the current home directory, the application's container.
#include "platform/SearchPaths.h"

#include "platform/Home.h"

namespace platform {

std::vector<std::string> NSSearchPathForDirectoriesInDomains(NSSearchPathDirectory directory,
                                                             NSSearchPathDomainMask domain,
                                                             bool /*expandTilde*/) {
  // Paths are absolute already, so expanding a tilde changes nothing.
  if (domain != NSUserDomainMask) return {};
  const Home& home = Home::current();
  if (home.root().empty()) return {};
  switch (directory) {
    case NSDocumentDirectory:
      return {home.documents().string()};
    case NSCachesDirectory:
      return {home.caches().string()};
    case NSLibraryDirectory:
      return {(home.root() / "Library").string()};
  }
  return {};
}

}  // namespace platform
