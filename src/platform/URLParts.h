// URL parts. splitURL gives the normalised parts that cookies and loads compare (libcurl's
// reading, lower-case scheme and host); NSURL.h keeps a URL's text as written.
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
// An http or https URL with a host: the only kind that reaches the network.
bool isHTTPURL(const std::string& url);
// ASCII letters in lower case; other bytes as they are.
std::string asciiLowercase(std::string s);

}  // namespace platform
