// XXTEA (corrected block TEA) in the common byte format used for encrypted scripts:
// little-endian 32-bit words, the key zero-filled or cut to 16 bytes, and the plain length stored
// in an extra final word before encryption.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cocos2d {

// Block primitives on n >= 2 words (nothing happens for fewer).
void xxteaEncryptWords(uint32_t* v, size_t n, const uint32_t key[4]);
void xxteaDecryptWords(uint32_t* v, size_t n, const uint32_t key[4]);

std::string xxteaEncrypt(std::string_view plain, std::string_view key);
// Nothing when the data is not a whole number of words, too short, or its length word is off.
std::optional<std::string> xxteaDecrypt(std::string_view cipher, std::string_view key);

}  // namespace cocos2d
