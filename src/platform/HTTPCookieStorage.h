// NSHTTPCookieStorage stand-in: the process's cookies, kept from Set-Cookie response headers and
// sent back on requests to matching hosts and paths. Thread-safe (loads run off the main thread).
#pragma once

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

class HTTPCookieStorage {
 public:
  static HTTPCookieStorage& sharedHTTPCookieStorage();

  std::vector<HTTPCookie> cookies() const;
  std::vector<HTTPCookie> cookiesForURL(const std::string& url) const;
  // Replaces a cookie with the same name, domain and path.
  void setCookie(const HTTPCookie& cookie);
  void deleteCookie(const HTTPCookie& cookie);  // by name, domain and path
  void deleteAllCookies();

  // Takes one Set-Cookie header value received from `url`; false when it is malformed or names
  // a domain the URL's host does not belong to. Max-Age <= 0 or a past Expires deletes.
  bool setCookieFromHeader(const std::string& url, const std::string& header);
  // The "Cookie:" header value for a request to `url`; empty when no cookie matches.
  std::optional<std::string> cookieHeaderForURL(const std::string& url) const;

 private:
  mutable std::mutex mutex_;
  std::vector<HTTPCookie> cookies_;
};

using NSHTTPCookieStorage = HTTPCookieStorage;

}  // namespace platform
