// One table decides which ASCII characters may stand in a URL; both directions work on bytes.
#include "platform/PercentEscapes.h"

namespace platform {

namespace {

// "%" is not in the table, so text that is already escaped gets escaped again: "%20" becomes
// "%2520".
bool mayStandInURL(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::string_view(";/?:@&=+$,-_.!~*'()").find(static_cast<char>(c)) !=
         std::string_view::npos;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Bytes from 0x80 up never match, so a list holding non-ASCII text cannot single out one byte of a
// multi-byte character.
bool contains(std::string_view set, unsigned char c) {
  return c < 0x80 && set.find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

std::string CFURLCreateStringByAddingPercentEscapes(
    std::string_view text, std::string_view charactersToLeaveUnescaped,
    std::string_view legalURLCharactersToBeEscaped) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    bool escape = !mayStandInURL(c) || contains(legalURLCharactersToBeEscaped, c);
    // The leave-unescaped list has the last word: a character named in both lists stays as it is.
    if (escape && !contains(charactersToLeaveUnescaped, c)) {
      out.push_back('%');
      // High half first: "/" is 0x2F, so the digits are "2" and "F".
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    } else {
      out.push_back(ch);
    }
  }
  return out;
}

std::optional<std::string> CFURLCreateStringByReplacingPercentEscapesUsingEncoding(
    std::string_view text, std::string_view charactersToLeaveEscaped) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    // The "%" and both digits must be there; for "100%" only 1 byte remains at i = 3, so there is
    // no result.
    if (text.size() - i < 3) return std::nullopt;
    int hi = hexValue(text[i + 1]), lo = hexValue(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    auto byte = static_cast<unsigned char>(hi * 16 + lo);
    if (contains(charactersToLeaveEscaped, byte)) {
      // Copies the source text instead of re-encoding the byte, which keeps the case of its hex
      // digits.
      out.append(text.substr(i, 3));
    } else {
      out.push_back(static_cast<char>(byte));
    }
    // With the loop's own step this passes the whole escape, and the output is never rescanned:
    // "%2541" gives "%41", not "A".
    i += 2;
  }
  // Checked on the finished text, since one character may be spread over several escapes;
  // malformed bytes that stood unescaped are refused here too.
  if (!isValidUTF8(out)) return std::nullopt;
  return out;
}

std::string stringByAddingPercentEscapesUsingEncoding(std::string_view text, NSStringEncoding) {
  return CFURLCreateStringByAddingPercentEscapes(text, {}, {});
}

std::optional<std::string> stringByReplacingPercentEscapesUsingEncoding(std::string_view text,
                                                                        NSStringEncoding) {
  return CFURLCreateStringByReplacingPercentEscapesUsingEncoding(text, {});
}

bool isValidUTF8(std::string_view bytes) {
  size_t i = 0, n = bytes.size();
  auto at = [&](size_t k) { return static_cast<unsigned char>(bytes[k]); };
  while (i < n) {
    unsigned char c = at(i);
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t len;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    // 0xC0 and 0xC1 could only begin overlong forms, so they fall through to the refusal below, as
    // do stray continuation bytes and 0xF5 and up.
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      // The narrowed second byte settles these cases alone: E0 9F would encode a value below
      // U+0800, ED A0 starts at U+D800 and F4 90 at U+110000.
      if (c == 0xE0) lo = 0xA0;  // overlong
      if (c == 0xED) hi = 0x9F;  // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      if (c == 0xF0) lo = 0x90;  // overlong
      if (c == 0xF4) hi = 0x8F;  // past U+10FFFF
    } else {
      return false;
    }
    // Refuses a character cut off at the end, and must come before the reads of its further bytes,
    // which it keeps within bounds.
    if (i + len > n) return false;
    if (at(i + 1) < lo || at(i + 1) > hi) return false;
    for (size_t k = 2; k < len; ++k) {
      if (at(i + k) < 0x80 || at(i + k) > 0xBF) return false;
    }
    i += len;
  }
  return true;
}

}  // namespace platform
