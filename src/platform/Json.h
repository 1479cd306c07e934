// JSON text <-> Value, on RapidJSON. Reading keeps integers apart from reals, as Foundation does.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/Value.h"

namespace platform {

// Parses a whole JSON text. On failure returns nothing and, when asked, the reader's error text.
std::optional<Value> parseJson(std::string_view text, std::string* error = nullptr);
// Writes JSON (data values as their bytes in a text). `pretty` indents like
// NSJSONWritingPrettyPrinted.
std::string writeJson(const Value& value, bool pretty = false);
// True when the value could be written as a JSON object or array (NSJSONSerialization's test).
bool isValidJsonObject(const Value& value);

}  // namespace platform
