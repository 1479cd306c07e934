// The host's vendor-kit events, shared by the events feed and in-process tests:
//   alipay-result JSON      the result dictionary for the Alipay order waiting for a report,
//                           delivered from a kit thread
//   wechatpay-result TEXT   the result text for the WeChat-pay payment waiting for a report
//   share-result STATE      "success", "cancel" or "failure CODE TEXT" for the share menu
//                           waiting for a result
// Each returns the complaint to print when the text is not as shown or the event finds nothing to
// act on, empty otherwise.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// A complaint echoes at most this much of what it was given, so a long line stays readable.
constexpr size_t kEchoedBytes = 200;
// `text` as a complaint shows it: its first kEchoedBytes bytes (never half a UTF-8 character),
// then "..." when it was longer.
std::string echoed(const std::string& text);

std::string alipayResultEvent(const std::string& json);
std::string wechatpayResultEvent(const std::string& text);
std::string shareResultEvent(const std::string& text);

}  // namespace platform
