// Character data can arrive in several pieces (around entity references, CDATA sections, buffer
// edges), so it is joined before the JSON is read.
#include "account/VMQuickLoginReply.h"

#include <memory>

#include "platform/Json.h"

void VMQuickLoginReply::parserFoundCharacters(platform::NSXMLParser&, const std::string& string) {
  // The parser caps the document, so this stays bounded.
  characters_ += string;
}

std::optional<platform::Value> VMQuickLoginReply::tokenFromReply(const std::string& body) {
  auto reader = std::make_shared<VMQuickLoginReply>();
  platform::NSXMLParser parser(body);
  parser.setDelegate(reader);
  if (!parser.parse()) return std::nullopt;
  auto json = platform::parseJson(reader->characters());
  if (!json || !json->isDictionary()) return std::nullopt;
  const platform::Value* token = json->find("token");
  if (!token || token->isNull()) return std::nullopt;
  return *token;
}
