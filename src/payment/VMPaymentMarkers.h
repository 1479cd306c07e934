// The recharge page's markers and the texts they carry. A marker is an address the page asks its
// web view to load: "vm://" HOST followed by
//   "/?mod=callbackgame"           back to the game (the whole address)
//   "/?mod=alipay&val=" PAYLOAD    Alipay, PAYLOAD the Base64 of the order text
//   "/?mod=xqtweixin&val=" PAYLOAD WeChat Pay, PAYLOAD the Base64 of a JSON object of texts
// HOST is the "payment.markerHost" setting. The rules here are free of the platform's views, so
// the fuzz target and the tests reach them directly.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/Value.h"

namespace payment {

std::string backGameURL();
std::string alipayURL();
std::string xqtweixinURL();

// The return scheme handed to the WeChat-pay client.
inline constexpr const char* xqtweixinURLScheme = "velmoraxqtweixinalipay";
// Path and query of the service's success page, after the base of the configuration address.
inline constexpr const char* paySuccessURLBody = "sdk/index.aspx?back=1";

// Base64 (RFC 4648 alphabet) as the platform decodes it when told to ignore unknown characters:
// characters outside the alphabet are skipped, "=" ends the data. None when what is left cannot
// be Base64 (a single character in the last group).
std::optional<std::string> decodeBase64IgnoringUnknown(std::string_view text);

// Every occurrence of `marker` removed from `address`, the rest decoded from Base64 and read as
// UTF-8 text; none when it is not Base64 or not UTF-8.
std::optional<std::string> markerPayload(std::string_view address, std::string_view marker);

// The WeChat-pay payload text as a JSON object (fragments allowed); anything that is not an
// object, or no text at all, counts as an object without members.
platform::Value weChatPayOrder(const std::optional<std::string>& text);

// The success page: the base address (the sandbox one when `sandbox`) cut after the "/" that
// begins its first "/sdk" (kept whole without one), followed by paySuccessURLBody.
std::string successPageURL(bool sandbox);

}  // namespace payment
