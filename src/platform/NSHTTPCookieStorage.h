// NSHTTPCookieStorage stand-in: the process's cookies, kept from Set-Cookie response headers and
// sent back on requests to matching hosts and paths. Thread-safe (loads run off the main thread).
//
// Bounded as browsers bound theirs: at most kMaxCookiesPerDomain cookies per registrable domain
// (an IP address or a public suffix host counts as its own) and kMaxCookies in all. Past a bound
// the least recently used cookie (set or sent) goes; expired cookies go first, on every add and
// every lookup. Expiry is read from WallClock.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct HTTPCookie {
  std::string name;
  std::string value;
  std::string domain;  // host, or ".example.com" for the domain and its subdomains
  std::string path = "/";
  bool secure = false;
  bool httpOnly = false;
  std::optional<double> expiresDate;  // seconds since 1970; none: a session cookie
  bool operator==(const HTTPCookie&) const = default;
};

class NSHTTPCookieStorage {
 public:
  static constexpr size_t kMaxCookiesPerDomain = 180;
  static constexpr size_t kMaxCookies = 3000;

  NSHTTPCookieStorage();
  ~NSHTTPCookieStorage();
  NSHTTPCookieStorage(const NSHTTPCookieStorage&) = delete;
  NSHTTPCookieStorage& operator=(const NSHTTPCookieStorage&) = delete;

  static NSHTTPCookieStorage& sharedHTTPCookieStorage();

  // Every stored cookie, oldest first; one that expired since the last add or lookup is still
  // among them.
  std::vector<HTTPCookie> cookies() const;
  // The cookies a request to `url` carries, longer paths first; they count as used.
  std::vector<HTTPCookie> cookiesForURL(const std::string& url);
  // Replaces a cookie with the same name, domain and path (keeping its place among the oldest).
  void setCookie(const HTTPCookie& cookie);
  void deleteCookie(const HTTPCookie& cookie);  // by name, domain and path
  void deleteAllCookies();

  // Takes one Set-Cookie header value received from `url`; false when it is malformed or names
  // a domain the URL's host does not belong to, a public suffix other than the host itself, or,
  // on a host that is an IP address, anything but that address. Where an attribute comes more
  // than once the last one counts. Max-Age <= 0 or a past Expires deletes.
  bool setCookieFromHeader(const std::string& url, const std::string& header);
  // The "Cookie:" header value for a request to `url`; empty when no cookie matches.
  std::optional<std::string> cookieHeaderForURL(const std::string& url);

 private:
  struct Store;
  mutable std::mutex mutex_;
  std::unique_ptr<Store> store_;
};

}  // namespace platform
