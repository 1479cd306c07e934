// JSON text <-> Value, on RapidJSON. Reading keeps integers apart from reals, as Foundation does.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Value.h"

namespace platform {

// Every reader here takes the whole text: a NUL byte after the value is a trailing byte like
// any other and refuses the text. A lone surrogate escape ("\ud800", which JSON's grammar
// allows) reads as U+FFFD, so what is read is UTF-8.

// Parses a whole JSON text. On failure returns nothing and, when asked, the reader's error text
// and the byte offset in `text` where reading stopped.
std::optional<Value> parseJson(std::string_view text, std::string* error = nullptr,
                               size_t* errorOffset = nullptr);

// One member of a JSON object: its name, read, and its value's JSON text as written.
struct JsonMember {
  std::string name;
  std::string text;
};
// The members of the JSON object `text` in their order, each value kept as the text it is
// written in (escapes, digits and spacing inside it as they are), for a reader that hands a
// value back exactly as its sender wrote it. The values are checked against JSON's grammar and
// UTF-8, not read: a number beyond a double's range is kept. Nothing when `text` is not one
// JSON object.
std::optional<std::vector<JsonMember>> jsonObjectMembers(std::string_view text,
                                                         std::string* error = nullptr);
// True when `text` is one JSON value in UTF-8 (by the grammar; numbers of any size).
bool isJsonText(std::string_view text);
// Writes JSON (data values as their bytes in a text). `pretty` indents like
// NSJSONWritingPrettyPrinted.
std::string writeJson(const Value& value, bool pretty = false);
// True when the value could be written as a JSON object or array (NSJSONSerialization's test).
bool isValidJsonObject(const Value& value);

}  // namespace platform
