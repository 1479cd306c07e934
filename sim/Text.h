// Small text helpers the simulator's services share: digests, Base64, form items, HTML and script
// escapes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sim {

// Lower-case hexadecimal MD5 of the bytes.
std::string md5Hex(std::string_view bytes);
// Standard Base64 (RFC 4648, "=" padding, no line breaks).
std::string base64Encode(std::string_view bytes);
// Strict standard Base64 (canonical padding bits too); no value for anything else.
std::optional<std::string> base64Decode(std::string_view text);
// Percent-decoding; "+" becomes a blank when plusIsSpace (form and query items).
std::string percentDecode(std::string_view text, bool plusIsSpace);
std::string percentEncode(std::string_view text);
// "a=1&b=2" as decoded name/value pairs, in order.
std::vector<std::pair<std::string, std::string>> formItems(std::string_view text);
std::string formValue(std::string_view text, std::string_view name);
std::string htmlEscape(std::string_view text);
// A text inside a quoted script literal in an HTML page (either quote): quotes, backslashes,
// "<", ">", "&", control characters and the two line separators are escaped, so no text can end
// the literal or the script element.
std::string jsText(std::string_view text);
// The template with every "{{NAME}}" replaced by its value, in one pass (a value is never read
// for further names); an unknown name stays as it is.
std::string fillIn(std::string_view tpl,
                   const std::vector<std::pair<std::string, std::string>>& values);
// Valid UTF-8 stays; every byte of an invalid sequence becomes U+FFFD (for the record file).
std::string toValidUtf8(std::string_view bytes);

}  // namespace sim
