// Base64 (RFC 4648 standard alphabet, "=" padding, no line breaks) for the engine and its scripts.
//
// Decoding is lenient the way the engine's scripts expect: characters outside the alphabet are
// skipped, the first "=" ends the text, a final group of two or three characters before "="
// yields one or two bytes, an incomplete final group with no "=" after it is dropped, and a
// single final character before "=" is an error.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace cocos2d {

// C-style forms. `*out` receives a malloc'd buffer that the caller releases with free(): the
// NUL-terminated text for encoding, the decoded bytes followed by one zero byte for decoding.
// Both return the length without the terminator. On a decoding error (or when the result would
// not fit an int) `*out` is set to null and 0 is returned.
int base64Encode(const unsigned char* in, unsigned int inLength, char** out);
int base64Decode(const unsigned char* in, unsigned int inLength, unsigned char** out);

// Owning forms; an empty optional means a decoding error.
std::string base64EncodeString(std::string_view in);
std::optional<std::string> base64DecodeString(std::string_view in);

// Buffer forms for callers that manage their own memory. The encoder writes exactly
// base64EncodedLength(n) characters (no terminator); the decoder writes at most
// base64DecodedMaxLength(n) bytes and returns how many, or an empty optional on error.
constexpr size_t base64EncodedLength(size_t n) {
  return (n + 2) / 3 * 4;
}
constexpr size_t base64DecodedMaxLength(size_t n) {
  return n / 4 * 3 + 2;
}
size_t base64EncodeTo(const unsigned char* in, size_t n, char* out);
std::optional<size_t> base64DecodeTo(const unsigned char* in, size_t n, unsigned char* out);

}  // namespace cocos2d
