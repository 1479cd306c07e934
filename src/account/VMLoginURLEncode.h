// The strict percent encoding of the login service: only letters, digits and "-", ".", "_", "~"
// stand unescaped; every other UTF-8 byte becomes "%XX" (upper-case hex).
#pragma once

#include <optional>
#include <string>

class VMLoginURLEncode {
 public:
  static std::string URLEncodedString(const std::string& text);
  // Every escape replaced; nothing when an escape is malformed or the bytes are not UTF-8.
  static std::optional<std::string> URLDecodedString(const std::string& text);
};
