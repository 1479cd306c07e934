// On the CoreFoundation escapes: the reserved characters a URL may hold are escaped as well.
#include "account/VMLoginURLEncode.h"

#include "platform/PercentEscapes.h"

std::string VMLoginURLEncode::URLEncodedString(const std::string& text) {
  return platform::CFURLCreateStringByAddingPercentEscapes(text, "", "!*'();:@&=+$,/?");
}

std::optional<std::string> VMLoginURLEncode::URLDecodedString(const std::string& text) {
  return platform::CFURLCreateStringByReplacingPercentEscapesUsingEncoding(text);
}
