// URL percent escapes as NSString and CFURL write and read them, UTF-8 only.
//
//   stringByAddingPercentEscapesUsingEncoding("a b#c", NSUTF8StringEncoding)    -> "a%20b%23c"
//   CFURLCreateStringByAddingPercentEscapes(v, "", "!*'();:@&=+$,/?")          -> strict values
//   stringByReplacingPercentEscapesUsingEncoding("%E4%BD%A0", ...)              -> "你"
//   stringByReplacingPercentEscapesUsingEncoding("100%", ...)                   -> nullopt
//
// Adding: each UTF-8 byte of a character that may not stand in a URL becomes "%" and two
// upper-case hex digits. Characters that may stand (and so stay): letters, digits, the
// reserved characters of RFC 2396 ; / ? : @ & = + $ , and its marks - _ . ! ~ * ' ( ).
// Everything else is escaped: controls, space, " # % < > [ \ ] ^ ` { | } DEL and all non-ASCII.
//
// Replacing: every "%" with two hex digits becomes its byte; a "%" without two hex digits, or a
// result that is not UTF-8, gives no text. Text outside escapes is kept as it is.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

enum NSStringEncoding : unsigned { NSUTF8StringEncoding = 4 };

std::string stringByAddingPercentEscapesUsingEncoding(std::string_view text,
                                                      NSStringEncoding = NSUTF8StringEncoding);
std::optional<std::string> stringByReplacingPercentEscapesUsingEncoding(
    std::string_view text, NSStringEncoding = NSUTF8StringEncoding);

// The CoreFoundation forms: a character is escaped when it may not stand in a URL or is listed
// in `legalURLCharactersToBeEscaped`, unless it is listed in `charactersToLeaveUnescaped`
// (both lists are of ASCII characters).
std::string CFURLCreateStringByAddingPercentEscapes(std::string_view text,
                                                    std::string_view charactersToLeaveUnescaped,
                                                    std::string_view legalURLCharactersToBeEscaped);
// Escapes of the characters in `charactersToLeaveEscaped` stay as they are (still checked).
std::optional<std::string> CFURLCreateStringByReplacingPercentEscapesUsingEncoding(
    std::string_view text, std::string_view charactersToLeaveEscaped = {});

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past
// U+10FFFF).
bool isValidUTF8(std::string_view bytes);

}  // namespace platform
