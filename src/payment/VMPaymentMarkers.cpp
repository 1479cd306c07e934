// The payload rules take outside text (the page decides what it asks to load), so every reader
// here is total: bad input gives no value, never an error.
#include "payment/VMPaymentMarkers.h"

#include <cstdint>

#include "payment/VMPaymentConfig.h"
#include "platform/Json.h"
#include "platform/PercentEscapes.h"

namespace payment {

namespace {
// Builds the marker addresses from the configured host and turns a marker back into its payload
// text. markerPayload cuts the marker out, has decodeBase64IgnoringUnknown decode the rest and
// rejects bytes that are not UTF-8; weChatPayOrder then parses such a text into a dictionary.
// successPageURL derives the success page from the configured payment address.
std::string marker(const char* pathAndQuery) {
  return "vm://" + markerHost() + pathAndQuery;
}

int base64Value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}
}  // namespace

std::string backGameURL() {
  return marker("/?mod=callbackgame");
}
std::string alipayURL() {
  return marker("/?mod=alipay&val=");
}
std::string xqtweixinURL() {
  return marker("/?mod=xqtweixin&val=");
}

std::optional<std::string> decodeBase64IgnoringUnknown(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 4 * 3 + 3);
  uint32_t acc = 0;
  int bits = 0;
  size_t count = 0;
  for (unsigned char c : text) {
    if (c == '=') break;
    int v = base64Value(c);
    if (v < 0) continue;
    acc = (acc << 6) | static_cast<uint32_t>(v);
    bits += 6;
    ++count;
    if (bits >= 8) {
      // The oldest 8 bits leave first: "TW" gives 19 and 22, acc is 1238 with 12 bits, so 1238 >>
      // 4 = 77 ("M") goes out and 4 bits wait.
      bits -= 8;
      out.push_back(static_cast<char>((acc >> bits) & 0xFF));
    }
  }
  // A lone last character brings 6 bits, too few for a byte.
  if (count % 4 == 1) return std::nullopt;
  return out;
}

std::optional<std::string> markerPayload(std::string_view address, std::string_view marker) {
  std::string rest;
  // An empty marker would match without advancing, and the loop below would not end.
  if (marker.empty()) {
    rest = address;
  } else {
    size_t from = 0;
    for (size_t at; (at = address.find(marker, from)) != std::string_view::npos;
         from = at + marker.size())
      rest.append(address.substr(from, at - from));
    rest.append(address.substr(from));
  }
  auto bytes = decodeBase64IgnoringUnknown(rest);
  if (!bytes || !platform::isValidUTF8(*bytes)) return std::nullopt;
  return bytes;
}

platform::Value weChatPayOrder(const std::optional<std::string>& text) {
  if (text) {
    auto v = platform::parseJson(*text);
    if (v && v->isDictionary()) return *v;
  }
  return platform::Value::Dictionary{};
}

std::string successPageURL(bool sandbox) {
  std::string base = sandbox ? sandboxPaymentURL() : paymentURL();
  auto at = base.find("/sdk");
  // The kept "/" is needed: paySuccessURLBody starts with "sdk/", without one.
  if (at != std::string::npos) base.resize(at + 1);
  return base + paySuccessURLBody;
}

}  // namespace payment
