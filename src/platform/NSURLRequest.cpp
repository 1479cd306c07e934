// Header names compare without regard to case, as HTTP defines them.
#include "platform/NSURLRequest.h"

#include <strings.h>
#include <algorithm>
#include <cstdlib>

#include "platform/URLParts.h"

namespace platform {

namespace {

// Keeps headers as a list of pairs and searches it in order, with one case-blind comparison behind
// lookup, replacement and merging. The response getters work from that list at each call and store
// nothing, so a change to the headers shows at once.
bool sameField(const std::string& a, const std::string& b) {
  // strcasecmp stops at a NUL byte, so the sizes are compared too; otherwise names differing only
  // after one would be equal.
  return a.size() == b.size() && strcasecmp(a.c_str(), b.c_str()) == 0;
}

std::optional<std::string> findField(const std::vector<std::pair<std::string, std::string>>& h,
                                     const std::string& field) {
  for (const auto& [name, value] : h) {
    if (sameField(name, field)) return value;
  }
  return std::nullopt;
}

}  // namespace

void NSURLRequest::setValueForHTTPHeaderField(std::optional<std::string> value,
                                              const std::string& field) {
  // All matches go first, so one field at most remains. A replaced field moves to the end of the
  // list and takes the new spelling of its name.
  std::erase_if(headers, [&](const auto& h) { return sameField(h.first, field); });
  if (value) headers.emplace_back(field, std::move(*value));
}

std::optional<std::string> NSURLRequest::valueForHTTPHeaderField(const std::string& field) const {
  return findField(headers, field);
}

std::optional<std::string> NSHTTPURLResponse::valueForHTTPHeaderField(
    const std::string& field) const {
  return findField(headers, field);
}

std::map<std::string, std::string> NSHTTPURLResponse::allHeaderFields() const {
  std::map<std::string, std::string> out;
  for (const auto& header : headers) {
    // Not a structured binding: clang 14 cannot capture one in the lambda.
    const std::string& name = header.first;
    const std::string& value = header.second;
    // The map's own lookup respects case, hence the scan. The first spelling stays as the key:
    // "Vary: a" then "vary: b" gives "Vary" with "a, b".
    auto it = std::find_if(out.begin(), out.end(),
                           [&](const auto& e) { return sameField(e.first, name); });
    if (it == out.end()) {
      out.emplace(name, value);
    } else {
      it->second += ", " + value;
    }
  }
  return out;
}

std::string NSHTTPURLResponse::MIMEType() const {
  std::string type = valueForHTTPHeaderField("Content-Type").value_or("");
  // Without a ";" find returns npos and the whole value is kept. " Text/HTML ; charset=utf-8" ends
  // as "text/html"; a blank value ends empty.
  type = type.substr(0, type.find(';'));
  size_t b = type.find_first_not_of(" \t");
  size_t e = type.find_last_not_of(" \t");
  type = b == std::string::npos ? "" : type.substr(b, e - b + 1);
  return asciiLowercase(type);
}

int64_t NSHTTPURLResponse::expectedContentLength() const {
  auto v = valueForHTTPHeaderField("Content-Length");
  // An empty value is caught here because strtoll would read it as 0 with nothing left over.
  if (!v || v->empty()) return -1;
  char* end = nullptr;
  long long n = std::strtoll(v->c_str(), &end, 10);
  // The number must fill the rest of the value: "12abc" stops at "a" and gives -1, as does "-5".
  return end && *end == '\0' && n >= 0 ? n : -1;
}

}  // namespace platform
