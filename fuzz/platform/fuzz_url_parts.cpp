// Incoming URLs and page navigations are outside text: read them as URLs, compare origins, and
// check the escape round trip on every input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/NSURL.h"
#include "platform/PercentEscapes.h"
#include "platform/URLParts.h"

// Reads the input as a URL and checks its parts against the text, then requires escaping and
// unescaping to restore that text; a broken rule aborts.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  if (auto url = platform::NSURL::URLWithString(text)) {
    std::string spec = url->resourceSpecifier();
    if (spec.size() > text.size() || text.compare(text.size() - spec.size(), spec.size(), spec)) {
      std::abort();
    }
    if (!platform::sameOrigin(*url, *url) && url->scheme() && url->host() &&
        platform::effectivePort(*url)) {
      std::abort();
    }
    if (url->fragment()) platform::stringByReplacingPercentEscapesUsingEncoding(*url->fragment());
    if (url->query()) platform::stringByReplacingPercentEscapesUsingEncoding(*url->query());
  }
  platform::splitURL(text);
  std::string escaped = platform::stringByAddingPercentEscapesUsingEncoding(text);
  auto back = platform::stringByReplacingPercentEscapesUsingEncoding(escaped);
  // Unescaping must fail exactly when the input is not valid UTF-8.
  if (platform::isValidUTF8(text) != back.has_value() || (back && *back != text)) std::abort();
  return 0;
}
