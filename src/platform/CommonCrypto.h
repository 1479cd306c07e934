// CommonCrypto's MD5 on OpenSSL's libcrypto, which stands in for the system's crypto library.
//
//   unsigned char digest[CC_MD5_DIGEST_LENGTH];
//   CC_MD5(text.c_str(), static_cast<CC_LONG>(std::strlen(text.c_str())), digest);
//   std::string hex = platform::md5Hex(text);  // 32 lower-case digits of the same bytes
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

using CC_LONG = uint32_t;
inline constexpr int CC_MD5_DIGEST_LENGTH = 16;

// Writes the 16-byte digest of `len` bytes at `data` into `md` and returns `md`.
unsigned char* CC_MD5(const void* data, CC_LONG len, unsigned char* md);

namespace platform {

enum class HexCase { Lower, Upper };

// MD5 of exactly these bytes (zero bytes included) as 32 hexadecimal digits. Callers that digest
// "the text up to its first zero byte" pass `text.c_str()`.
std::string md5Hex(std::string_view bytes, HexCase hexCase = HexCase::Lower);

}  // namespace platform
