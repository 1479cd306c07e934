// The parts of an absolute URL that cookies and loads need, parsed by libcurl's URL API.
#pragma once

#include <optional>
#include <string>

namespace platform {

struct URLParts {
  std::string scheme;  // lower case
  std::string host;    // lower case; empty for URLs without one
  std::string path;    // "/" when the URL has none
};

// Empty optional when `url` is not an absolute URL.
std::optional<URLParts> splitURL(const std::string& url);

}  // namespace platform
