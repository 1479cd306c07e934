/*
 * Turns bytes into padded base64 text and back through libcrypto's EVP block calls. Each direction
 * sizes a string for the largest result, lets EVP write into its storage, then cuts it to the
 * bytes really produced.
 */
#include "platform/Base64.h"

#include <openssl/evp.h>

namespace platform {

size_t base64EncodeInto(char* out, std::string_view bytes) {
  // Nothing is written for empty input, not even the NUL.
  if (bytes.empty()) return 0;
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out),
                          reinterpret_cast<const unsigned char*>(bytes.data()),
                          static_cast<int>(bytes.size()));
  return n < 0 ? 0 : static_cast<size_t>(n);
}

std::string base64Encode(std::string_view bytes) {
  std::string out(base64Size(bytes.size()), '\0');
  // EVP's NUL lands on the string's own terminator.
  out.resize(base64EncodeInto(out.data(), bytes));
  return out;
}

std::optional<std::string> base64Decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out(3 * (text.size() / 4), '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(text.data()),
                          static_cast<int>(text.size()));
  if (n < 0) return std::nullopt;
  // EVP counts the padding as zero bytes.
  size_t pad = 0;
  if (!text.empty() && text.back() == '=')
    pad = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
  // "YWI=" decodes to n = 3 with pad = 1, leaving the two bytes "ab".
  out.resize(static_cast<size_t>(n) - pad);
  return out;
}

}  // namespace platform
