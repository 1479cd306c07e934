// The error a failed load reports, and the platform's URL loading error codes.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// URL loading error codes of the platform (NSURLErrorDomain).
enum : int64_t {
  NSURLErrorUnknown = -1,
  NSURLErrorCancelled = -999,
  NSURLErrorBadURL = -1000,
  NSURLErrorTimedOut = -1001,
  NSURLErrorUnsupportedURL = -1002,
  NSURLErrorCannotFindHost = -1003,
  NSURLErrorCannotConnectToHost = -1004,
  NSURLErrorNetworkConnectionLost = -1005,
  NSURLErrorHTTPTooManyRedirects = -1007,
  NSURLErrorResourceUnavailable = -1008,
  NSURLErrorDataLengthExceedsMaximum = -1103,
  NSURLErrorSecureConnectionFailed = -1200,
  NSURLErrorServerCertificateUntrusted = -1202,
};

struct NSError {
  std::string domain;  // "NSURLErrorDomain" for transfer failures, "WebKitErrorDomain" for HTTP
  int64_t code = 0;
  std::string localizedDescription;  // never holds the URL: URLs may carry tokens

  static NSError urlError(int64_t code);
};

}  // namespace platform
