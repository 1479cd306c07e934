// A URL as NSURL keeps it: the text as written, its parts as NSURL gives them, host case
// included, for code that tests them character by character.
//
//   auto url = platform::NSURL::URLWithString("ironmarch://getSDKVersion#%7B%7D");
//   url->scheme();    // "ironmarch"          url->host();     // "getSDKVersion"
//   url->fragment();  // "%7B%7D" (escapes are kept; decode with PercentEscapes.h)
//   url->query();     // nullopt: no "?"
//   url->resourceSpecifier();  // "//getSDKVersion#%7B%7D"
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace platform {

// Generic URL syntax (scheme ":" ["//" authority] path ["?" query] ["#" fragment]), read
// without normalising. A missing part is an empty optional; a present but empty one is "".
class NSURL {
 public:
  // Empty optional (nil) for text that is not a URL: characters that may not stand in one
  // (space, non-ASCII, " < > \ ^ ` { | }, controls), "%" without two hex digits, a second "#",
  // "[" or "]" outside the host, or a port that is not a number up to 65535.
  static std::optional<NSURL> URLWithString(const std::string& text);

  const std::string& absoluteString() const { return text_; }  // the text as given
  const std::string& description() const { return text_; }
  const std::optional<std::string>& scheme() const { return scheme_; }  // case kept
  // After "scheme:" (the whole text when there is no scheme).
  std::string resourceSpecifier() const;
  // The host of "//user@host:port", case kept, IPv6 without its brackets; nullopt without "//".
  const std::optional<std::string>& host() const { return host_; }
  const std::optional<int>& port() const { return port_; }
  const std::optional<std::string>& user() const { return user_; }
  // The path as written, escapes kept (NSURL's path would decode them); may be "".
  const std::string& path() const { return path_; }
  const std::optional<std::string>& query() const { return query_; }        // after the first "?"
  const std::optional<std::string>& fragment() const { return fragment_; }  // after "#"

  bool operator==(const NSURL& other) const { return text_ == other.text_; }

 private:
  NSURL() = default;
  std::string text_;
  std::optional<std::string> scheme_, host_, user_, query_, fragment_;
  std::optional<int> port_;
  std::string path_;
  size_t afterScheme_ = 0;
};

// The port a URL names, else its scheme's default (http 80, https 443); nullopt when neither.
std::optional<int> effectivePort(const NSURL& url);
// Same scheme and host (letter case aside) and the same effective port; URLs without a scheme,
// a host or a port (named or default) have no origin and match nothing.
bool sameOrigin(const NSURL& a, const NSURL& b);
// The same for two texts; a text that is not a URL matches nothing.
bool sameOrigin(const std::string& a, const std::string& b);

}  // namespace platform
