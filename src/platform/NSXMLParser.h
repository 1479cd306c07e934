// NSXMLParser on expat: an event parser over a whole document in memory.
//
//   class Reply : public platform::NSXMLParserDelegate {
//     void parserFoundCharacters(platform::NSXMLParser&, const std::string& s) override {
//       text += s;  // character data may come in several pieces: join them
//     }
//     std::string text;
//   };
//   platform::NSXMLParser parser(body);   // initWithData:
//   parser.setDelegate(reply);            // a weak reference, as on iOS
//   bool ok = parser.parse();             // false: parserError() says why
//
// Events, in document order: parserDidStartDocument, parserDidStartElement,
// parserFoundCharacters (CDATA sections included), parserDidEndElement, and parserDidEndDocument
// when the whole document was read; on an error parserParseErrorOccurred is the last call and
// parse() answers false. Namespaces are not processed: element names are the qualified names as
// written and the namespace and qualified-name arguments are empty.
//
// Outside documents are refused before they can cost anything: a document type declaration
// (and so any entity declaration or external entity) is a parse error, and so is input over
// kMaxDocumentBytes. Only the five predefined entities and character references are expanded.
#pragma once

#include <cstddef>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace platform {

class NSXMLParser;

struct NSXMLParserError {
  enum Code {
    Syntax = 1,           // not well-formed (expat's reason is in `message`)
    DocumentTypeRefused,  // a DOCTYPE or entity declaration
    TooLarge,             // more than kMaxDocumentBytes
    Aborted,              // abortParsing() from a delegate
  };
  static constexpr const char* domain = "NSXMLParserErrorDomain";
  Code code = Syntax;
  std::string message;
  long line = 0;
  long column = 0;
};

class NSXMLParserDelegate {
 public:
  virtual ~NSXMLParserDelegate() = default;
  using Attributes = std::map<std::string, std::string>;
  // Every operation is optional; the defaults do nothing.
  virtual void parserDidStartDocument(NSXMLParser&) {}
  virtual void parserDidEndDocument(NSXMLParser&) {}
  virtual void parserDidStartElement(NSXMLParser&, const std::string& /*elementName*/,
                                     const std::optional<std::string>& /*namespaceURI*/,
                                     const std::optional<std::string>& /*qualifiedName*/,
                                     const Attributes& /*attributes*/) {}
  virtual void parserDidEndElement(NSXMLParser&, const std::string& /*elementName*/,
                                   const std::optional<std::string>& /*namespaceURI*/,
                                   const std::optional<std::string>& /*qualifiedName*/) {}
  virtual void parserFoundCharacters(NSXMLParser&, const std::string& /*string*/) {}
  virtual void parserParseErrorOccurred(NSXMLParser&, const NSXMLParserError& /*error*/) {}
};

class NSXMLParser {
 public:
  static constexpr size_t kMaxDocumentBytes = 16 * 1024 * 1024;

  explicit NSXMLParser(std::string data) : data_(std::move(data)) {}  // initWithData:

  void setDelegate(std::weak_ptr<NSXMLParserDelegate> delegate) { delegate_ = std::move(delegate); }
  // Reads the whole document, calling the delegate; true when it was well-formed and accepted.
  // A delegate gone before parse() gets no calls. A call from inside a delegate operation of the
  // same parser answers false and does nothing else.
  bool parse();
  // From a delegate operation: stop after the current event, parse() answers false (Aborted).
  void abortParsing() { abort_ = true; }
  const std::optional<NSXMLParserError>& parserError() const { return error_; }

 private:
  friend struct XMLParserCallbacks;
  std::string data_;
  std::weak_ptr<NSXMLParserDelegate> delegate_;
  std::shared_ptr<NSXMLParserDelegate> active_;
  std::optional<NSXMLParserError> error_;
  std::exception_ptr thrown_;  // from a delegate, rethrown once expat is out of the way
  bool abort_ = false;
  bool parsing_ = false;
  void* expat_ = nullptr;
};

}  // namespace platform
