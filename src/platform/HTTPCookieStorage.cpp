// Cookie rules after RFC 6265, kept to what a login page needs: host-only and domain cookies,
// path prefixes, Secure, Max-Age/Expires.
#include "platform/HTTPCookieStorage.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <sstream>

#include "platform/URLParts.h"

namespace platform {

namespace {

std::string trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// The wall clock, because expiresDate counts seconds since 1970 and is compared with this value.
double nowSeconds() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

bool domainMatches(const std::string& host, const HTTPCookie& c) {
  if (c.domain.empty() || c.domain[0] != '.') return host == c.domain;
  std::string d = c.domain.substr(1);
  return host == d || (host.size() > d.size() && host.ends_with("." + d));
}

// The prefix must end at a path boundary: "/foo" matches "/foo" and "/foo/bar" but not "/foobar".
bool pathMatches(const std::string& path, const std::string& cookiePath) {
  if (!path.starts_with(cookiePath)) return false;
  return path.size() == cookiePath.size() || cookiePath.ends_with('/') ||
         path[cookiePath.size()] == '/';
}

// A cookie's identity. Value, flags and expiry take no part, and "example.com" and ".example.com"
// are different domains here, so both cookies can exist side by side.
bool sameCookie(const HTTPCookie& a, const HTTPCookie& b) {
  return a.name == b.name && a.domain == b.domain && a.path == b.path;
}

}  // namespace

HTTPCookieStorage& HTTPCookieStorage::sharedHTTPCookieStorage() {
  static HTTPCookieStorage storage;
  return storage;
}

std::vector<HTTPCookie> HTTPCookieStorage::cookies() const {
  std::lock_guard lock(mutex_);
  return cookies_;
}

std::vector<HTTPCookie> HTTPCookieStorage::cookiesForURL(const std::string& url) const {
  auto u = splitURL(url);
  if (!u || (u->scheme != "http" && u->scheme != "https")) return {};
  double now = nowSeconds();
  std::vector<HTTPCookie> out;
  {
    std::lock_guard lock(mutex_);
    for (const auto& c : cookies_) {
      // Expired cookies are only skipped, not removed, so cookies() can still return them.
      if (c.expiresDate && *c.expiresDate <= now) continue;
      if (c.secure && u->scheme != "https") continue;
      if (domainMatches(u->host, c) && pathMatches(u->path, c.path)) out.push_back(c);
    }
  }
  // Longer paths first, as browsers send them.
  std::stable_sort(out.begin(), out.end(), [](const HTTPCookie& a, const HTTPCookie& b) {
    // The stable sort keeps stored order among paths of equal length.
    return a.path.size() > b.path.size();
  });
  return out;
}

void HTTPCookieStorage::setCookie(const HTTPCookie& cookie) {
  std::lock_guard lock(mutex_);
  // A replaced cookie moves to the end of the list, and with it to the end of its path-length
  // group in cookiesForURL().
  std::erase_if(cookies_, [&](const HTTPCookie& c) { return sameCookie(c, cookie); });
  cookies_.push_back(cookie);
}

void HTTPCookieStorage::deleteCookie(const HTTPCookie& cookie) {
  std::lock_guard lock(mutex_);
  std::erase_if(cookies_, [&](const HTTPCookie& c) { return sameCookie(c, cookie); });
}

void HTTPCookieStorage::deleteAllCookies() {
  std::lock_guard lock(mutex_);
  cookies_.clear();
}

// Builds the whole cookie before touching the store, so a rejected header changes nothing.
// setCookie() and deleteCookie() take the lock themselves; mutex_ is not recursive and must not be
// held here.
bool HTTPCookieStorage::setCookieFromHeader(const std::string& url, const std::string& header) {
  auto u = splitURL(url);
  if (!u || u->host.empty()) return false;
  std::istringstream in(header);
  std::string pair;
  std::getline(in, pair, ';');
  // Splits at the first '=', so the value may contain more of them.
  size_t eq = pair.find('=');
  if (eq == std::string::npos) return false;
  HTTPCookie c;
  c.name = trim(pair.substr(0, eq));
  c.value = trim(pair.substr(eq + 1));
  if (c.name.empty()) return false;
  c.domain = u->host;
  size_t slash = u->path.rfind('/');
  // The default path is the URL's path up to its last slash: "/a/b" gives "/a", and "/login" gives
  // "/".
  c.path = slash == std::string::npos || slash == 0 ? "/" : u->path.substr(0, slash);
  // Kept apart from expiresDate so that Max-Age wins over Expires whichever comes first in the
  // header.
  std::optional<double> maxAge;
  std::string attr;
  while (std::getline(in, attr, ';')) {
    size_t e = attr.find('=');
    std::string key = asciiLowercase(trim(attr.substr(0, e)));
    std::string val = e == std::string::npos ? std::string() : trim(attr.substr(e + 1));
    if (key == "domain" && !val.empty()) {
      std::string d = asciiLowercase(val[0] == '.' ? val.substr(1) : val);
      if (d.empty()) continue;
      if (u->host != d && !u->host.ends_with("." + d)) return false;  // not this host's domain
      c.domain = "." + d;
    } else if (key == "path" && !val.empty() && val[0] == '/') {
      c.path = val;
    } else if (key == "secure") {
      c.secure = true;
    } else if (key == "httponly") {
      c.httpOnly = true;
    } else if (key == "max-age" && !val.empty()) {
      char* end = nullptr;
      long long s = std::strtoll(val.c_str(), &end, 10);
      // The number must fill the whole value; "60x" is ignored like an unknown attribute.
      if (end && *end == '\0') maxAge = static_cast<double>(s);
    } else if (key == "expires" && !val.empty()) {
      time_t t = curl_getdate(val.c_str(), nullptr);
      // An unreadable date is ignored, and without a Max-Age the cookie then lasts for the
      // session.
      if (t != -1) c.expiresDate = static_cast<double>(t);
    }
  }
  // Zero or less becomes 1970, which the next test sees as past, so the stored cookie with this
  // identity is deleted.
  if (maxAge) c.expiresDate = *maxAge <= 0 ? 0 : nowSeconds() + *maxAge;
  if (c.expiresDate && *c.expiresDate <= nowSeconds()) {
    deleteCookie(c);
    return true;
  }
  setCookie(c);
  return true;
}

std::optional<std::string> HTTPCookieStorage::cookieHeaderForURL(const std::string& url) const {
  std::string header;
  for (const auto& c : cookiesForURL(url)) {
    if (!header.empty()) header += "; ";
    header += c.name + "=" + c.value;
  }
  if (header.empty()) return std::nullopt;
  return header;
}

}  // namespace platform
