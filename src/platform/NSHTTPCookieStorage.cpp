// Cookie rules after RFC 6265, kept to what a login page needs: host-only and domain cookies,
// path prefixes, Secure, Max-Age/Expires; a Domain attribute may not widen a cookie to a public
// suffix (libpsl) or to other IP addresses. Size rules follow the updated draft (RFC 6265bis).
//
// The store is indexed three ways, so that no add or lookup walks every cookie: by name, domain
// and path (replacing and deleting), by the domain a cookie names (a lookup walks the request
// host's own domain and its parents), and by expiry date (expired cookies are found from the
// earliest). Entries sit in one list in the order they were made (the listing), in one list
// least recently used first, and in one such list per registrable domain, so that eviction
// takes the front of one or the other.
#include "platform/NSHTTPCookieStorage.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <libpsl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <list>
#include <map>
#include <string_view>
#include <unordered_map>

#include "platform/URLParts.h"
#include "platform/WallClock.h"

namespace platform {

namespace {

// Longer cookies are refused and longer attribute values ignored, as browsers do.
constexpr size_t kMaxNameValueBytes = 4096;
constexpr size_t kMaxAttributeValueBytes = 1024;
// Max-Age beyond this is read as this: far beyond any date, and still an exact double.
constexpr double kMaxAgeCap = 1e12;

std::string_view trim(std::string_view s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// Control characters other than the tab: a cookie holding one is refused (it could end the
// Cookie header line it is sent in).
bool hasControl(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char c) {
    auto u = static_cast<unsigned char>(c);
    return (u < 0x20 && u != '\t') || u == 0x7f;
  });
}

struct PslFree {
  void operator()(psl_ctx_t* p) const { psl_free(p); }
};

// The system's list when it can be read (it is updated with the system), else libpsl's own.
const psl_ctx_t* publicSuffixList() {
  static const std::unique_ptr<psl_ctx_t, PslFree> latest(psl_latest(nullptr));
  return latest ? latest.get() : psl_builtin();
}

// With no list at all every name counts as a public suffix: cookies stay host-only.
bool isPublicSuffix(const std::string& domain) {
  const psl_ctx_t* psl = publicSuffixList();
  return !psl || psl_is_public_suffix2(psl, domain.c_str(), PSL_TYPE_ANY);
}

// An address as the URL parser writes it ("127.0.0.1", "[::1]") or as a Domain attribute may
// (also "::1"); a trailing dot is allowed. Empty when `s` is a host name.
std::optional<std::string> ipAddressBytes(std::string_view s) {
  if (s.ends_with('.')) s.remove_suffix(1);
  if (s.size() >= 2 && s.front() == '[' && s.back() == ']') s = s.substr(1, s.size() - 2);
  std::string text(s);
  unsigned char bytes[16];
  if (inet_pton(AF_INET, text.c_str(), bytes) == 1) return std::string(bytes, bytes + 4);
  if (inet_pton(AF_INET6, text.c_str(), bytes) == 1) return std::string(bytes, bytes + 16);
  return std::nullopt;
}

bool isIPAddress(std::string_view host) {
  return ipAddressBytes(host).has_value();
}

// The name the bounds count cookies under: the registrable domain ("example.com" for
// "a.b.example.com"); an IP address or a host that is itself a public suffix is its own.
std::string boundDomain(const std::string& domain) {
  if (isIPAddress(domain)) return domain;
  const psl_ctx_t* psl = publicSuffixList();
  const char* registrable = psl ? psl_registrable_domain(psl, domain.c_str()) : nullptr;
  return registrable ? std::string(registrable) : domain;
}

bool pathMatches(const std::string& path, const std::string& cookiePath) {
  if (!path.starts_with(cookiePath)) return false;
  return path.size() == cookiePath.size() || cookiePath.ends_with('/') ||
         path[cookiePath.size()] == '/';
}

std::string defaultPath(const std::string& requestPath) {
  size_t slash = requestPath.rfind('/');
  if (requestPath.empty() || requestPath[0] != '/' || slash == 0) return "/";
  return requestPath.substr(0, slash);
}

bool isHostOnly(const HTTPCookie& c) {
  return c.domain.empty() || c.domain[0] != '.';
}

std::string cookieKey(const HTTPCookie& c) {
  std::string key;
  key.reserve(c.name.size() + c.domain.size() + c.path.size() + 2);
  key.append(c.name).push_back('\0');
  key.append(c.domain).push_back('\0');
  key.append(c.path);
  return key;
}

// Max-Age: an optional "-" and digits, else the attribute is ignored. Zero or less expires.
std::optional<double> readMaxAge(std::string_view v) {
  bool negative = v.starts_with('-');
  if (negative) v.remove_prefix(1);
  if (v.empty() || !std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  double seconds = 0;
  for (char c : v) seconds = std::min(seconds * 10 + (c - '0'), kMaxAgeCap);
  return negative ? -seconds : seconds;
}

// One Set-Cookie value received from a host, read as RFC 6265 reads it (the last of a repeated
// attribute counts); an expiry at or before `now` asks for deletion. Empty when it is refused.
std::optional<HTTPCookie> readSetCookie(const URLParts& url, std::string_view header, double now) {
  size_t semi = header.find(';');
  std::string_view pair = header.substr(0, semi);
  std::string_view attributes = semi == std::string_view::npos ? "" : header.substr(semi + 1);
  size_t eq = pair.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  std::string_view name = trim(pair.substr(0, eq));
  std::string_view value = trim(pair.substr(eq + 1));
  if (name.empty() || name.size() + value.size() > kMaxNameValueBytes || hasControl(name) ||
      hasControl(value)) {
    return std::nullopt;
  }

  HTTPCookie c;
  c.name = name;
  c.value = value;
  std::optional<std::string> domain;
  std::optional<double> maxAge, expires;
  c.path = defaultPath(url.path);
  while (!attributes.empty()) {
    size_t end = attributes.find(';');
    std::string_view av = attributes.substr(0, end);
    attributes = end == std::string_view::npos ? "" : attributes.substr(end + 1);
    size_t e = av.find('=');
    std::string key = asciiLowercase(std::string(trim(av.substr(0, e))));
    std::string_view val = e == std::string_view::npos ? "" : trim(av.substr(e + 1));
    if (val.size() > kMaxAttributeValueBytes) continue;
    if (key == "domain") {
      if (val.empty()) continue;  // no domain given: the attribute is ignored
      if (val[0] == '.') val.remove_prefix(1);
      domain = asciiLowercase(std::string(val));
    } else if (key == "path") {
      c.path = !val.empty() && val[0] == '/' ? std::string(val) : defaultPath(url.path);
    } else if (key == "secure") {
      c.secure = true;
    } else if (key == "httponly") {
      c.httpOnly = true;
    } else if (key == "max-age") {
      if (auto age = readMaxAge(val)) maxAge = age;
    } else if (key == "expires" && !val.empty()) {
      time_t t = curl_getdate(std::string(val).c_str(), nullptr);
      if (t != -1) expires = static_cast<double>(t);
    }
  }
  if (maxAge) {
    c.expiresDate = *maxAge <= 0 ? 0 : now + *maxAge;
  } else {
    c.expiresDate = expires;
  }

  c.domain = url.host;
  if (domain && !domain->empty()) {
    auto hostAddress = ipAddressBytes(url.host);
    auto domainAddress = ipAddressBytes(*domain);
    if (hostAddress || domainAddress) {
      // An address matches only itself: the cookie stays host-only.
      if (hostAddress != domainAddress) return std::nullopt;
    } else if (isPublicSuffix(*domain)) {
      // A public suffix only for the host that is that suffix, and then host-only.
      if (*domain != url.host) return std::nullopt;
    } else {
      if (url.host != *domain && !url.host.ends_with("." + *domain)) return std::nullopt;
      c.domain = "." + *domain;
    }
  }
  return c;
}

}  // namespace

struct NSHTTPCookieStorage::Store {
  struct Entry;
  using Entries = std::list<Entry>;  // oldest first
  using EntryIt = Entries::iterator;
  using Bucket = std::vector<EntryIt>;
  using Recency = std::list<EntryIt>;  // least recently used first
  using Expiries = std::multimap<double, EntryIt>;

  struct Entry {
    HTTPCookie cookie;
    uint64_t created = 0;
    std::string key;     // name, domain, path
    std::string bucket;  // the domain without its leading dot
    std::string bound;   // the registrable domain the per-domain bound counts under
    Recency::iterator recentPos;
    Bucket* bucketList = nullptr;
    size_t bucketPos = 0;
    Recency* boundList = nullptr;
    Recency::iterator boundPos;
    std::optional<Expiries::iterator> expiryPos;
  };

  Entries entries;
  Recency recent;
  std::unordered_map<std::string, EntryIt> byKey;
  std::unordered_map<std::string, Bucket> byDomain;
  std::unordered_map<std::string, Recency> byBound;
  Expiries byExpiry;
  uint64_t nextCreated = 0;

  void clear() {
    byKey.clear();
    byDomain.clear();
    byBound.clear();
    byExpiry.clear();
    recent.clear();
    entries.clear();
  }

  void touch(EntryIt it) {
    recent.splice(recent.end(), recent, it->recentPos);
    it->boundList->splice(it->boundList->end(), *it->boundList, it->boundPos);
  }

  void setExpiry(EntryIt it) {
    if (it->expiryPos) byExpiry.erase(*it->expiryPos);
    it->expiryPos.reset();
    if (it->cookie.expiresDate) it->expiryPos = byExpiry.emplace(*it->cookie.expiresDate, it);
  }

  void remove(EntryIt it) {
    Bucket& bucket = *it->bucketList;
    size_t pos = it->bucketPos;
    bucket[pos] = bucket.back();
    bucket[pos]->bucketPos = pos;
    bucket.pop_back();
    if (bucket.empty()) byDomain.erase(it->bucket);
    it->boundList->erase(it->boundPos);
    if (it->boundList->empty()) byBound.erase(it->bound);
    if (it->expiryPos) byExpiry.erase(*it->expiryPos);
    byKey.erase(it->key);
    recent.erase(it->recentPos);
    entries.erase(it);
  }

  void dropExpired(double now) {
    while (!byExpiry.empty() && byExpiry.begin()->first <= now) remove(byExpiry.begin()->second);
  }

  void put(const HTTPCookie& cookie, double now) {
    dropExpired(now);
    bool expired = cookie.expiresDate && !(*cookie.expiresDate > now);  // NaN too
    std::string key = cookieKey(cookie);
    if (auto found = byKey.find(key); found != byKey.end()) {
      EntryIt it = found->second;
      if (expired) return remove(it);
      it->cookie = cookie;  // the replaced cookie's creation time stays
      setExpiry(it);
      touch(it);
      return;
    }
    if (expired) return;

    EntryIt it = entries.emplace(entries.end());
    it->cookie = cookie;
    it->created = nextCreated++;
    it->key = std::move(key);
    it->bucket = isHostOnly(cookie) ? cookie.domain : cookie.domain.substr(1);
    it->bound = boundDomain(it->bucket);
    byKey.emplace(it->key, it);
    it->recentPos = recent.insert(recent.end(), it);
    it->bucketList = &byDomain[it->bucket];
    it->bucketPos = it->bucketList->size();
    it->bucketList->push_back(it);
    it->boundList = &byBound[it->bound];
    it->boundPos = it->boundList->insert(it->boundList->end(), it);
    setExpiry(it);

    // Nothing has expired by now: past a bound the least recently used goes.
    if (it->boundList->size() > kMaxCookiesPerDomain) remove(it->boundList->front());
    if (entries.size() > kMaxCookies) remove(recent.front());
  }

  std::vector<HTTPCookie> lookup(const URLParts& url, double now) {
    dropExpired(now);
    bool https = url.scheme == "https";
    std::vector<EntryIt> found;
    auto take = [&](const std::string& domain, bool isRequestHost) {
      auto bucket = byDomain.find(domain);
      if (bucket == byDomain.end()) return;
      for (EntryIt it : bucket->second) {
        const HTTPCookie& c = it->cookie;
        if ((isRequestHost || !isHostOnly(c)) && (!c.secure || https) &&
            pathMatches(url.path, c.path)) {
          found.push_back(it);
        }
      }
    };
    const std::string& host = url.host;
    take(host, true);
    // Parent domains' cookies; an address has no parents.
    if (!isIPAddress(host)) {
      for (size_t dot = host.find('.'); dot != std::string::npos; dot = host.find('.', dot + 1))
        if (dot + 1 < host.size()) take(host.substr(dot + 1), false);
    }
    // Longer paths first, then the older, as browsers send them.
    std::sort(found.begin(), found.end(), [](EntryIt a, EntryIt b) {
      if (a->cookie.path.size() != b->cookie.path.size())
        return a->cookie.path.size() > b->cookie.path.size();
      return a->created < b->created;
    });
    std::vector<HTTPCookie> out;
    out.reserve(found.size());
    for (EntryIt it : found) {
      touch(it);
      out.push_back(it->cookie);
    }
    return out;
  }
};

NSHTTPCookieStorage::NSHTTPCookieStorage() : store_(std::make_unique<Store>()) {}
NSHTTPCookieStorage::~NSHTTPCookieStorage() = default;

NSHTTPCookieStorage& NSHTTPCookieStorage::sharedHTTPCookieStorage() {
  static NSHTTPCookieStorage storage;
  return storage;
}

std::vector<HTTPCookie> NSHTTPCookieStorage::cookies() const {
  std::vector<HTTPCookie> out;
  std::lock_guard lock(mutex_);
  out.reserve(store_->entries.size());
  for (const auto& e : store_->entries) out.push_back(e.cookie);
  return out;
}

std::vector<HTTPCookie> NSHTTPCookieStorage::cookiesForURL(const std::string& url) {
  auto u = splitURL(url);
  if (!u || (u->scheme != "http" && u->scheme != "https") || u->host.empty()) return {};
  double now = WallClock::now();
  std::lock_guard lock(mutex_);
  return store_->lookup(*u, now);
}

void NSHTTPCookieStorage::setCookie(const HTTPCookie& cookie) {
  double now = WallClock::now();
  std::lock_guard lock(mutex_);
  store_->put(cookie, now);
}

void NSHTTPCookieStorage::deleteCookie(const HTTPCookie& cookie) {
  std::lock_guard lock(mutex_);
  if (auto found = store_->byKey.find(cookieKey(cookie)); found != store_->byKey.end())
    store_->remove(found->second);
}

void NSHTTPCookieStorage::deleteAllCookies() {
  std::lock_guard lock(mutex_);
  store_->clear();
}

bool NSHTTPCookieStorage::setCookieFromHeader(const std::string& url, const std::string& header) {
  auto u = splitURL(url);
  if (!u || u->host.empty()) return false;
  double now = WallClock::now();
  auto cookie = readSetCookie(*u, header, now);
  if (!cookie) return false;
  std::lock_guard lock(mutex_);
  store_->put(*cookie, now);
  return true;
}

std::optional<std::string> NSHTTPCookieStorage::cookieHeaderForURL(const std::string& url) {
  std::string header;
  for (const auto& c : cookiesForURL(url)) {
    if (!header.empty()) header += "; ";
    header += c.name + "=" + c.value;
  }
  if (header.empty()) return std::nullopt;
  return header;
}

}  // namespace platform
