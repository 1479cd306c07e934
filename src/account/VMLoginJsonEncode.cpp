// NSJSONSerialization's rules: only arrays and dictionaries are written; reading takes any
// top-level value.
#include "account/VMLoginJsonEncode.h"

#include "platform/Json.h"

std::optional<std::string> VMLoginJsonEncode::ArrayOrNSDictionaryToJsonString(
    const platform::Value& object) {
  if (!platform::isValidJsonObject(object)) return std::nullopt;
  return platform::writeJson(object, true);
}

std::optional<platform::Value> VMLoginJsonEncode::JasonStringToArrayOrNSDictionary(
    const std::string& text) {
  return platform::parseJson(text);
}
