// Set-Cookie headers are outside text. The first line is the address they came from (an http
// one of a few fixed addresses when it is not one), every other line one header. Whatever is
// kept must belong to that address's host, stay within the bounds, and give a Cookie header
// that stays one line.
#include <arpa/inet.h>
#include <libpsl.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/NSHTTPCookieStorage.h"
#include "platform/URLParts.h"
#include "platform/WallClock.h"

namespace {

bool isAddress(std::string host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  unsigned char bytes[16];
  return inet_pton(AF_INET, host.c_str(), bytes) == 1 ||
         inet_pton(AF_INET6, host.c_str(), bytes) == 1;
}

void check(const platform::HTTPCookie& c, const std::string& host) {
  if (c.name.empty() || c.name.size() + c.value.size() > 4096 || c.path.empty() || c.path[0] != '/')
    std::abort();
  for (char ch : c.name + c.value) {
    auto u = static_cast<unsigned char>(ch);
    if ((u < 0x20 && u != '\t') || u == 0x7f) std::abort();
  }
  if (c.domain == host) return;
  // A domain cookie: the host's own domain or a parent, never a public suffix or an address's.
  if (c.domain.size() < 2 || c.domain[0] != '.') std::abort();
  std::string d = c.domain.substr(1);
  if (isAddress(host) || (host != d && !host.ends_with("." + d))) std::abort();
  static const std::unique_ptr<psl_ctx_t, void (*)(psl_ctx_t*)> latest(psl_latest(nullptr),
                                                                       psl_free);
  const psl_ctx_t* list = latest ? latest.get() : psl_builtin();
  if (!list || psl_is_public_suffix2(list, d.c_str(), PSL_TYPE_ANY)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool pinned = [] {
    platform::WallClock::set(1772442303);
    return true;
  }();
  (void)pinned;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  size_t eol = text.find('\n');
  std::string url(text.substr(0, eol));
  text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
  if (!platform::isHTTPURL(url)) {
    static const char* const fixed[] = {"http://a.b.example.com/dir/page",
                                        "https://127.0.0.1:8080/", "http://[::1]/x",
                                        "http://localhost/", "http://co.uk/"};
    url = fixed[url.size() % std::size(fixed)];
  }
  std::string host = platform::splitURL(url)->host;

  platform::NSHTTPCookieStorage store;
  while (!text.empty()) {
    size_t end = text.find('\n');
    store.setCookieFromHeader(url, std::string(text.substr(0, end)));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (text.size() % 7 == 0) store.cookieHeaderForURL(url);
  }
  auto all = store.cookies();
  std::map<std::string, size_t> perDomain;
  for (const auto& c : all) {
    check(c, host);
    if (++perDomain[c.domain[0] == '.' ? c.domain.substr(1) : c.domain] >
        platform::NSHTTPCookieStorage::kMaxCookiesPerDomain)
      std::abort();
  }
  if (auto header = store.cookieHeaderForURL(url)) {
    if (header->find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) std::abort();
  }
  for (const auto& c : all) store.deleteCookie(c);
  if (!store.cookies().empty()) std::abort();
  return 0;
}
