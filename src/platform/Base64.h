// Standard base64 (RFC 4648's alphabet, with padding) on libcrypto, the form the browser's
// DevTools protocol carries bodies in. (The engine's and the page markers' decoders are their
// own: they keep the quirks the game relies on.)
//
//   std::string text = platform::base64Encode("abc");             // "YWJj"
//   std::optional<std::string> bytes = platform::base64Decode(text);  // "abc"
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The length of the text for `n` bytes.
constexpr size_t base64Size(size_t n) {
  return 4 * ((n + 2) / 3);
}

std::string base64Encode(std::string_view bytes);
// Encodes into `out`, which has room for base64Size(bytes.size()) characters and a NUL after
// them; the number of characters written.
size_t base64EncodeInto(char* out, std::string_view bytes);
// The bytes; empty when `text` is not whole groups of four characters or libcrypto refuses it.
std::optional<std::string> base64Decode(std::string_view text);

}  // namespace platform
