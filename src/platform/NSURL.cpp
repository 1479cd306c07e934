// NSURL reads the text itself, because libcurl normalises what it parses.
#include "platform/NSURL.h"

#include <algorithm>
#include <string_view>

#include "platform/URLParts.h"

namespace platform {

namespace {

// Checks the characters of the text first, then cuts fragment, query, scheme and authority off a
// shrinking view; what remains is the path. The order matters: the fragment goes before the query
// and both before the rest, so a "?" in a fragment or a ":" in a query is not taken for a
// delimiter. Parts are copied as written, and letter case is folded only when schemes and hosts
// are compared.
bool isAlpha(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}
bool isHex(char c) {
  return isDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Letters, digits, the reserved characters and marks of RFC 2396.
bool mayStand(char c) {
  return isAlpha(c) || isDigit(c) ||
         std::string_view(";/?:@&=+$,-_.!~*'()").find(c) != std::string_view::npos;
}

bool equalsIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && asciiLowercase(a) == asciiLowercase(b);
}

}  // namespace

std::optional<NSURL> NSURL::URLWithString(const std::string& text) {
  // Characters first: escapes complete, one "#", brackets only as the host's.
  bool seenHash = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%') {
      // The bound is tested before the digits are read. "%7B" passes, as 0 + 2 is below its size
      // 3, while "%7" fails. The skip that follows keeps the two digits from being examined again.
      if (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2])) return std::nullopt;
      i += 2;
    } else if (c == '#') {
      if (seenHash) return std::nullopt;
      seenHash = true;
    } else if (c != '[' && c != ']' && !mayStand(c)) {
      // Brackets get past this test because the host's position is not known yet; the checks after
      // the split refuse them elsewhere.
      return std::nullopt;
    }
  }

  NSURL url;
  url.text_ = text;
  std::string_view rest(text);
  if (size_t hash = rest.find('#'); hash != std::string_view::npos) {
    url.fragment_ = std::string(rest.substr(hash + 1));
    rest = rest.substr(0, hash);
  }
  if (size_t q = rest.find('?'); q != std::string_view::npos) {
    url.query_ = std::string(rest.substr(q + 1));
    rest = rest.substr(0, q);
  }
  // A scheme is letters, digits, "+", "-" and "." from a letter up to the first ":".
  if (size_t colon = rest.find(':');
      colon != std::string_view::npos && colon > 0 && isAlpha(rest[0])) {
    std::string_view name = rest.substr(0, colon);
    bool valid = std::all_of(name.begin(), name.end(), [](char c) {
      return isAlpha(c) || isDigit(c) || c == '+' || c == '-' || c == '.';
    });
    // A name that does not qualify is no error: in "a/b:c" the text before the colon holds a
    // slash, so there is no scheme and the whole text becomes the path.
    if (valid) {
      url.scheme_ = std::string(name);
      url.afterScheme_ = colon + 1;
      rest = rest.substr(colon + 1);
    }
  }
  std::string_view path = rest;
  if (rest.substr(0, 2) == "//") {
    std::string_view authority = rest.substr(2);
    size_t slash = authority.find('/');
    path = slash == std::string_view::npos ? std::string_view() : authority.substr(slash);
    authority = authority.substr(0, slash);
    // The last "@" divides, so "a@b@h" gives the user "a@b" and the host "h". Anything after a ":"
    // in the user part stays in it.
    if (size_t at = authority.rfind('@'); at != std::string_view::npos) {
      url.user_ = std::string(authority.substr(0, at));
      authority = authority.substr(at + 1);
    }
    std::string_view portText;
    bool hasPort = false;
    // A bracketed host is read apart because it holds colons of its own: "[::1]:8080" gives the
    // host "::1" and the port 8080. Only a ":" or nothing may follow the bracket.
    if (!authority.empty() && authority[0] == '[') {
      size_t close = authority.find(']');
      if (close == std::string_view::npos) return std::nullopt;
      url.host_ = std::string(authority.substr(1, close - 1));
      std::string_view after = authority.substr(close + 1);
      if (!after.empty()) {
        if (after[0] != ':') return std::nullopt;
        hasPort = true;
        portText = after.substr(1);
      }
    } else {
      size_t colon = authority.rfind(':');
      url.host_ = std::string(authority.substr(0, colon));
      if (colon != std::string_view::npos) {
        hasPort = true;
        portText = authority.substr(colon + 1);
      }
    }
    if (url.host_->find_first_of("[]") != std::string::npos ||
        (url.user_ && url.user_->find_first_of("[]") != std::string::npos)) {
      return std::nullopt;
    }
    // "h:" is accepted and leaves the port unset, as if no colon were there.
    if (hasPort && !portText.empty()) {
      // Five digits at most keep std::stoi within int; the largest, 99999, is then refused by the
      // range check. Leading zeros count as digits, so "000080" is refused.
      if (portText.size() > 5 || !std::all_of(portText.begin(), portText.end(), isDigit)) {
        return std::nullopt;
      }
      int port = std::stoi(std::string(portText));
      if (port > 65535) return std::nullopt;
      url.port_ = port;
    }
  }
  if (path.find_first_of("[]") != std::string_view::npos) return std::nullopt;
  if ((url.query_ && url.query_->find_first_of("[]") != std::string::npos) ||
      (url.fragment_ && url.fragment_->find_first_of("[]") != std::string::npos)) {
    return std::nullopt;
  }
  url.path_ = std::string(path);
  return url;
}

std::string NSURL::resourceSpecifier() const {
  return text_.substr(afterScheme_);
}

std::optional<int> effectivePort(const NSURL& url) {
  if (url.port()) return url.port();
  if (!url.scheme()) return std::nullopt;
  std::string scheme = asciiLowercase(*url.scheme());
  if (scheme == "http") return 80;
  if (scheme == "https") return 443;
  return std::nullopt;
}

bool sameOrigin(const NSURL& a, const NSURL& b) {
  if (!a.scheme() || !b.scheme() || !a.host() || !b.host()) return false;
  auto port = effectivePort(a);
  return port && equalsIgnoringCase(*a.scheme(), *b.scheme()) &&
         equalsIgnoringCase(*a.host(), *b.host()) && port == effectivePort(b);
}

bool sameOrigin(const std::string& a, const std::string& b) {
  auto ua = NSURL::URLWithString(a);
  auto ub = NSURL::URLWithString(b);
  return ua && ub && sameOrigin(*ua, *ub);
}

}  // namespace platform
