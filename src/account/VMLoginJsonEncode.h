// JSON text <-> objects for the login page bridge.
#pragma once

#include <optional>
#include <string>

#include "platform/Value.h"

class VMLoginJsonEncode {
 public:
  // Pretty-printed UTF-8 JSON of an array or dictionary; nothing when it cannot be written.
  static std::optional<std::string> ArrayOrNSDictionaryToJsonString(const platform::Value& object);
  // Any JSON value, bare ones at the top included; nothing when the text is not JSON.
  static std::optional<platform::Value> JasonStringToArrayOrNSDictionary(const std::string& text);
};
