// splitURL: libcurl already parses URLs the way the transfers will read them, so cookies agree
// with loads.
#include "platform/URLParts.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <string_view>

namespace platform {

namespace {
struct UrlFree {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

// libcurl allocates the text, so it is copied and then released with curl_free. A part the URL
// lacks comes back as empty text.
std::string part(CURLU* u, CURLUPart which) {
  char* s = nullptr;
  if (curl_url_get(u, which, &s, 0) != CURLUE_OK || !s) return {};
  std::string out(s);
  curl_free(s);
  return out;
}

}  // namespace

std::string asciiLowercase(std::string s) {
  // Taking unsigned char matters: std::tolower is undefined for negative values, which bytes above
  // 127 can be as plain char.
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

bool isHTTPURL(const std::string& url) {
  auto parts = splitURL(url);
  // splitURL has lowered the scheme, so "HTTPS" matches too.
  return parts && (parts->scheme == "http" || parts->scheme == "https") && !parts->host.empty();
}

std::optional<URLParts> splitURL(const std::string& url) {
  std::unique_ptr<CURLU, UrlFree> u(curl_url());
  // c_str() would end at an embedded NUL and libcurl would judge only the front part, so such text
  // is refused. The flag lets schemes unknown to libcurl parse.
  if (!u || url.find('\0') != std::string::npos ||
      curl_url_set(u.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    return std::nullopt;
  }
  URLParts p;
  p.scheme = asciiLowercase(part(u.get(), CURLUPART_SCHEME));
  p.host = asciiLowercase(part(u.get(), CURLUPART_HOST));
  p.path = part(u.get(), CURLUPART_PATH);
  if (p.path.empty()) p.path.push_back('/');
  return p;
}

}  // namespace platform
