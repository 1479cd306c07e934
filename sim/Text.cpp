// Small text helpers of the simulator.
#include "sim/Text.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>

namespace sim {

// Converts texts between the forms that requests and pages need: digests, Base64, percent and form
// encoding, HTML and script escapes, filled templates and repaired UTF-8. The functions build new
// strings and share no changing state, so they need no order of calls. formValue searches what
// formItems splits, and formItems decodes through percentDecode. Bad input is handled in three
// ways: base64Decode returns no value, percentDecode and fillIn copy what they cannot read
// unchanged, and toValidUtf8 puts a replacement character in its place.
std::string md5Hex(std::string_view bytes) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int len = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest.data(), &len, EVP_md5(), nullptr);
  static const char* kHex = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < len; ++i) {
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 15];
  }
  return out;
}

// The position in this table is the six-bit value. base64Decode computes the same mapping from
// character ranges, so the two must agree.
static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Packs three bytes into 24 bits and cuts them into four six-bit indexes: "Man" is 0x4D616E, which
// gives 19, 22, 5, 46 and so "TWFu".
std::string base64Encode(std::string_view bytes) {
  std::string out;
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8 |
                 (unsigned char)bytes[i + 2];
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  // One or two bytes are left over. The absent ones count as zero bits and "=" fills the group up
  // to four: "M" alone gives 19 and 16, so "TQ==".
  if (i < bytes.size()) {
    unsigned v = (unsigned char)bytes[i] << 16;
    if (i + 1 < bytes.size()) v |= (unsigned char)bytes[i + 1] << 8;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// Empty text passes the length test and decodes to an empty string, which is distinct from no
// value.
std::optional<std::string> base64Decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  std::string out;
  for (size_t i = 0; i < text.size(); i += 4) {
    bool last = i + 4 == text.size();
    int pad = 0;
    unsigned v = 0;
    for (size_t k = 0; k < 4; ++k) {
      char c = text[i + k];
      // Padding may stand only in the last two places of the last group. The shift still happens,
      // so the first data byte is at bit 16 whatever the padding.
      if (c == '=' && last && k >= 2) {
        ++pad;
        v <<= 6;
        continue;
      }
      int d = value(c);
      // A data character after "=" is refused here too, as in "TQ=A".
      if (d < 0 || pad) return std::nullopt;
      v = v << 6 | unsigned(d);
    }
    // Bits past the data must be zero: one text per byte string.
    if ((pad == 2 && (v & 0xFFFF) != 0) || (pad == 1 && (v & 0xFF) != 0)) return std::nullopt;
    // "TR==" does not get this far: its second index is 17, not 16, which leaves 0x1000 in the low
    // 16 bits.
    out += char(v >> 16);
    if (pad < 2) out += char((v >> 8) & 255);
    if (pad < 1) out += char(v & 255);
  }
  return out;
}

std::string percentDecode(std::string_view text, bool plusIsSpace) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // Both digits must be present and valid; otherwise the "%" is copied as it is, as in "%zz" or
    // a final "%4". Decoded bytes are not read again, so "%2541" becomes "%41".
    if (c == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
      out += char(hex(text[i + 1]) * 16 + hex(text[i + 2]));
      i += 2;
    } else if (c == '+' && plusIsSpace) {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

std::string percentEncode(std::string_view text) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  // The unsigned type matters: a byte from 0x80 up would be negative as a signed char and index
  // outside kHex. A blank becomes "%20" and "+" becomes "%2B", so percentDecode restores the text
  // with either setting of plusIsSpace.
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      out += char(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// Cuts at "&" and the first "=" before decoding, so an encoded "%26" or "%3D" stays inside its
// value. "a=b=c" gives "a" with "b=c", and a bare "flag" gets an empty value.
std::vector<std::pair<std::string, std::string>> formItems(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> items;
  size_t start = 0;
  // When start equals the size, the item is empty and is skipped; the step past the last end then
  // ends the loop.
  while (start <= text.size()) {
    size_t end = text.find('&', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view item = text.substr(start, end - start);
    if (!item.empty()) {
      size_t eq = item.find('=');
      if (eq == std::string_view::npos)
        items.emplace_back(percentDecode(item, true), "");
      else
        items.emplace_back(percentDecode(item.substr(0, eq), true),
                           percentDecode(item.substr(eq + 1), true));
    }
    start = end + 1;
  }
  return items;
}

// The first item wins when a name is repeated. An absent name and an empty value look the same to
// the caller.
std::string formValue(std::string_view text, std::string_view name) {
  for (auto& [k, v] : formItems(text))
    if (k == name) return v;
  return "";
}

// Works in one pass, so the "&" of an inserted entity is not escaped again. Both quote marks are
// covered, so the result fits an attribute in either kind of quotes.
std::string htmlEscape(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string jsText(std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = text[i];
    if (c == '\\') {
      out += "\\\\";
    } else if (c < 0x20 || c == 0x7f || c == '\'' || c == '"' || c == '<' || c == '>' || c == '&') {
      // A script reads exactly two digits after "\x", so a digit that follows in the text cannot
      // join the escape: "<5" becomes "\x3c5".
      out += "\\x";
      out += kHex[c >> 4];
      // These three bytes are U+2028 and U+2029 in UTF-8. compare stops at the end of the text, so
      // a sequence cut short does not match.
      out += kHex[c & 15];
    } else if (text.compare(i, 3, "\xE2\x80\xA8") == 0 || text.compare(i, 3, "\xE2\x80\xA9") == 0) {
      out += text[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out += char(c);
    }
  }
  return out;
}

std::string fillIn(std::string_view tpl,
                   const std::vector<std::pair<std::string, std::string>>& values) {
  std::string out;
  size_t pos = 0;
  while (pos < tpl.size()) {
    size_t open = tpl.find("{{", pos);
    // A missing "{{" and a missing "}}" both end up as npos in close, so one test ends the loop
    // and the rest of the template is copied below.
    size_t close = open == std::string_view::npos ? open : tpl.find("}}", open + 2);
    if (close == std::string_view::npos) break;
    out.append(tpl.substr(pos, open - pos));
    std::string_view name = tpl.substr(open + 2, close - open - 2);
    auto it = std::find_if(values.begin(), values.end(), [&](auto& v) { return v.first == name; });
    if (it != values.end())
      out += it->second;
    else
      out.append(tpl.substr(open, close + 2 - open));
    pos = close + 2;
  }
  out.append(tpl.substr(std::min(pos, tpl.size())));
  return out;
}

std::string toValidUtf8(std::string_view s) {
  std::string out;
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = s[i];
    // The leading bits give the sequence length; 0 marks a byte that cannot start one, such as a
    // stray continuation byte.
    size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    bool ok = len > 0 && i + len <= s.size();
    for (size_t k = 1; ok && k < len; ++k) ok = ((unsigned char)s[i + k] >> 6) == 2;
    if (ok && len > 1) {
      // Overlong forms, surrogates and values past U+10FFFF are not valid either.
      unsigned cp = c & (0xFF >> (len + 1));
      for (size_t k = 1; k < len; ++k) cp = cp << 6 | ((unsigned char)s[i + k] & 63);
      // Smallest code point for each length, indexed by len. The bytes C0 80 decode to 0, below
      // 0x80, and are refused as overlong.
      static const unsigned kMin[] = {0, 0, 0x80, 0x800, 0x10000};
      ok = cp >= kMin[len] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    }
    if (ok) {
      out.append(s.substr(i, len));
      i += len;
    } else {
      out += "\xEF\xBF\xBD";
      // Moves on by one byte only, so a good character after a broken start survives: E2 41
      // becomes U+FFFD and "A".
      ++i;
    }
  }
  return out;
}

}  // namespace sim
