// EVP rather than the MD5() shortcut, which OpenSSL 3 marks deprecated.
#include "platform/CommonCrypto.h"

#include <openssl/evp.h>

#include <cstring>

unsigned char* CC_MD5(const void* data, CC_LONG len, unsigned char* md) {
  unsigned int size = 0;
  static const unsigned char kNothing = 0;
  if (!EVP_Digest(data ? data : &kNothing, data ? len : 0, md, &size, EVP_md5(), nullptr)) {
    // Only an allocation failure inside libcrypto gets here; never hand back stale bytes.
    std::memset(md, 0, CC_MD5_DIGEST_LENGTH);
  }
  return md;
}

namespace platform {

std::string md5Hex(std::string_view bytes, HexCase hexCase) {
  // Straight to EVP: a CC_LONG length would cut inputs of 4 GiB and more.
  unsigned char digest[CC_MD5_DIGEST_LENGTH] = {};
  unsigned int size = 0;
  EVP_Digest(bytes.empty() ? "" : bytes.data(), bytes.size(), digest, &size, EVP_md5(), nullptr);
  const char* digits = hexCase == HexCase::Upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * CC_MD5_DIGEST_LENGTH);
  for (unsigned char b : digest) {
    hex.push_back(digits[b >> 4]);
    hex.push_back(digits[b & 15]);
  }
  return hex;
}

}  // namespace platform
