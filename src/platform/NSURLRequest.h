// The value types of URL loading: a request (NSURLRequest / NSMutableURLRequest) and the HTTP
// response (NSHTTPURLResponse); the error a failed load reports is NSError.h's.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/NSError.h"

namespace platform {

// The platform's numeric values.
enum NSURLRequestCachePolicy {
  NSURLRequestUseProtocolCachePolicy = 0,
  NSURLRequestReloadIgnoringLocalCacheData = 1,
  NSURLRequestReturnCacheDataElseLoad = 2,
  NSURLRequestReturnCacheDataDontLoad = 3,
  NSURLRequestReloadIgnoringLocalAndRemoteCacheData = 4,
  NSURLRequestReloadRevalidatingCacheData = 5
};

// One request. Mutable, as NSMutableURLRequest; both names are this type.
struct NSURLRequest {
  std::string url;
  double timeoutInterval = 60;  // seconds, for the whole transfer; <= 0 means the default 60
  std::string HTTPMethod = "GET";
  std::optional<std::string> HTTPBody;                       // bytes
  std::vector<std::pair<std::string, std::string>> headers;  // in the order they were set
  NSURLRequestCachePolicy cachePolicy = NSURLRequestUseProtocolCachePolicy;
  bool HTTPShouldHandleCookies = true;  // send and keep cookies of the shared storage

  static NSURLRequest requestWithURL(std::string url) {
    NSURLRequest r;
    r.url = std::move(url);
    return r;
  }
  static NSURLRequest requestWithURL(std::string url, NSURLRequestCachePolicy policy,
                                     double timeout) {
    NSURLRequest r = requestWithURL(std::move(url));
    r.cachePolicy = policy;
    r.timeoutInterval = timeout;
    return r;
  }

  const std::string& URL() const { return url; }
  void setHTTPMethod(std::string method) { HTTPMethod = std::move(method); }
  void setHTTPBody(std::optional<std::string> body) { HTTPBody = std::move(body); }
  void setCachePolicy(NSURLRequestCachePolicy policy) { cachePolicy = policy; }
  void setTimeoutInterval(double seconds) { timeoutInterval = seconds; }
  // Replaces any value the field had (names compare without regard to case); an empty optional
  // removes the field.
  void setValueForHTTPHeaderField(std::optional<std::string> value, const std::string& field);
  std::optional<std::string> valueForHTTPHeaderField(const std::string& field) const;
};
using NSMutableURLRequest = NSURLRequest;

struct NSHTTPURLResponse {
  std::string URL;  // after the redirects that were followed
  long statusCode = 0;
  std::vector<std::pair<std::string, std::string>> headers;  // as received, in order

  // The first value of the field (names compare without regard to case).
  std::optional<std::string> valueForHTTPHeaderField(const std::string& field) const;
  // Fields by name; repeated fields are joined with ", " as the platform does.
  std::map<std::string, std::string> allHeaderFields() const;
  // The media type of Content-Type, lower case, without parameters; empty when absent.
  std::string MIMEType() const;
  // Content-Length, or -1 when the server did not say.
  int64_t expectedContentLength() const;
};
using NSURLResponse = NSHTTPURLResponse;

}  // namespace platform
