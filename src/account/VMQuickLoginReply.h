// The companion login service's reply: an XML document whose character data, joined in document
// order, is a JSON object carrying "token". Element starts and ends add nothing; documents with a
// type declaration (and so entity declarations) are refused by the parser.
#pragma once

#include <optional>
#include <string>

#include "platform/NSXMLParser.h"
#include "platform/Value.h"

class VMQuickLoginReply : public platform::NSXMLParserDelegate {
 public:
  // The reply's non-null "token" value; nothing for any other reply (not XML, not a JSON object,
  // no token).
  static std::optional<platform::Value> tokenFromReply(const std::string& body);

  void parserDidStartDocument(platform::NSXMLParser&) override { characters_.clear(); }
  void parserFoundCharacters(platform::NSXMLParser&, const std::string& string) override;
  const std::string& characters() const { return characters_; }

 private:
  std::string characters_;
};
