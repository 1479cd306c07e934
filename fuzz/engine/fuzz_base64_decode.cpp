// Base64 text reaches the decoder from scripts and from payment post-backs: untrusted bytes.
// The decoder writes into a buffer of exactly its advertised maximum, so ASan sees any overrun.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/base64.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<unsigned char> out(cocos2d::base64DecodedMaxLength(size));
  auto n = cocos2d::base64DecodeTo(data, size, out.data());
  if (n && *n > cocos2d::base64DecodedMaxLength(size)) __builtin_trap();

  unsigned char* c = nullptr;
  int len = cocos2d::base64Decode(data, static_cast<unsigned int>(size), &c);
  if (len < 0 || (len > 0 && !c)) __builtin_trap();
  if (c) {
    // What decodes must encode and decode back to the same bytes.
    std::string bytes(reinterpret_cast<char*>(c), static_cast<size_t>(len));
    free(c);
    auto again = cocos2d::base64DecodeString(cocos2d::base64EncodeString(bytes));
    if (!bytes.empty() && bytes.find('\0') == std::string::npos && (!again || *again != bytes))
      __builtin_trap();
  }
  return 0;
}
