// Small helpers of the login service: the device's local IPv4 address, MD5 text, and the value
// of a query item picked by position.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class VMLoginSDKCommon {
 public:
  // Dotted IPv4 address of "en0" or "en1" (the last one listed wins); "error" when there is none.
  static std::string fetchIPAddress();
  // 32 lower-case hex digits of the MD5 of the text's bytes up to its first zero byte.
  static std::string md5(const std::string& text);
  // The part after the first "=" of items[index] when that item begins with `prefix`; else "".
  static std::string stringByComponentItem(const std::string& prefix,
                                           const std::vector<std::string>& arrary, int32_t index);
};
