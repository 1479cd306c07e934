// expat does the reading; these callbacks only translate its events and stop it at the first
// declaration that could pull in or multiply entities.
#include "platform/NSXMLParser.h"

#include <expat.h>

#include <utility>

namespace platform {

struct XMLParserCallbacks {
  static NSXMLParser& self(void* userData) { return *static_cast<NSXMLParser*>(userData); }
  static XML_Parser expat(NSXMLParser& p) { return static_cast<XML_Parser>(p.expat_); }

  // Records the position while expat still stands at the declaration, then stops it for good
  // (XML_FALSE means it cannot be resumed). With error_ set, deliver() passes on no further
  // events.
  static void refuse(NSXMLParser& p, const char* what) {
    XML_Parser x = expat(p);
    p.error_ = NSXMLParserError{NSXMLParserError::DocumentTypeRefused, what,
                                static_cast<long>(XML_GetCurrentLineNumber(x)),
                                static_cast<long>(XML_GetCurrentColumnNumber(x))};
    XML_StopParser(x, XML_FALSE);
  }

  // Runs one delegate call; a throw or an abortParsing() stops expat after it.
  template <typename F>
  static void deliver(NSXMLParser& p, F&& call) {
    // expat may still make a callback or two after XML_StopParser(), so events are dropped here
    // once parsing is to end.
    if (p.abort_ || p.thrown_ || p.error_) return;
    // Without a delegate the events go nowhere, but expat still reads on and checks the document.
    if (p.active_) {
      try {
        call(*p.active_);
      } catch (...) {
        // An exception must not unwind through expat's C frames, so it is kept here and rethrown
        // by finish().
        p.thrown_ = std::current_exception();
      }
    }
    if (p.abort_ || p.thrown_) XML_StopParser(expat(p), XML_FALSE);
  }

  static void startElement(void* userData, const XML_Char* name, const XML_Char** atts) {
    NSXMLParser& p = self(userData);
    deliver(p, [&](NSXMLParserDelegate& d) {
      NSXMLParserDelegate::Attributes attributes;
      // expat passes names and values alternately, ended by a null: {"a", "1", "b", "2", null}
      // gives a=1 and b=2, and the loop ends at i = 4.
      for (int i = 0; atts[i] && atts[i + 1]; i += 2) attributes.emplace(atts[i], atts[i + 1]);
      d.parserDidStartElement(p, name, std::nullopt, std::nullopt, attributes);
    });
  }

  static void endElement(void* userData, const XML_Char* name) {
    NSXMLParser& p = self(userData);
    deliver(p, [&](NSXMLParserDelegate& d) {
      d.parserDidEndElement(p, name, std::nullopt, std::nullopt);
    });
  }

  static void characters(void* userData, const XML_Char* s, int len) {
    NSXMLParser& p = self(userData);
    deliver(p, [&](NSXMLParserDelegate& d) {
      // The text is not null-terminated, so its length has to come from len.
      d.parserFoundCharacters(p, std::string(s, static_cast<size_t>(len)));
    });
  }

  // expat calls this before it reads the internal subset, so the entities declared there are never
  // processed.
  static void doctype(void* userData, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    refuse(self(userData), "document type declarations are not accepted");
  }

  static void entityDecl(void* userData, const XML_Char*, int, const XML_Char*, int,
                         const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*) {
    refuse(self(userData), "entity declarations are not accepted");
  }

  static int externalEntity(XML_Parser, const XML_Char*, const XML_Char*, const XML_Char*,
                            const XML_Char*) {
    // The error status makes expat fail the parse instead of skipping the reference.
    return XML_STATUS_ERROR;
  }
};

bool NSXMLParser::parse() {
  // A nested call must leave before the resets below, which would wipe the state of the running
  // parse.
  if (parsing_) return false;
  parsing_ = true;
  error_.reset();
  thrown_ = nullptr;
  abort_ = false;
  // Holding a strong reference keeps the delegate alive until finish(), even if its owner lets go
  // during a callback.
  active_ = delegate_.lock();

  // Needs error_ to be set. An exception from the delegate's error handler is kept for finish() as
  // well.
  auto fail = [this] {
    if (active_ && !thrown_) {
      try {
        active_->parserParseErrorOccurred(*this, *error_);
      } catch (...) {
        thrown_ = std::current_exception();
      }
    }
  };
  // Every path past the parsing_ check leaves through here. State is cleared before the rethrow,
  // so the parser can be used again after an exception.
  auto finish = [this](bool ok) {
    active_.reset();
    parsing_ = false;
    if (thrown_) std::rethrow_exception(std::exchange(thrown_, nullptr));
    return ok;
  };

  // Checked before expat is created; the limit also keeps the size within the int that XML_Parse()
  // takes.
  if (data_.size() > kMaxDocumentBytes) {
    error_ = NSXMLParserError{NSXMLParserError::TooLarge, "document larger than 16 MiB", 0, 0};
    fail();
    return finish(false);
  }

  XML_Parser x = XML_ParserCreate(nullptr);
  if (!x) {
    error_ = NSXMLParserError{NSXMLParserError::Syntax, "out of memory", 0, 0};
    fail();
    return finish(false);
  }
  expat_ = x;
  XML_SetUserData(x, this);
  XML_SetElementHandler(x, XMLParserCallbacks::startElement, XMLParserCallbacks::endElement);
  XML_SetCharacterDataHandler(x, XMLParserCallbacks::characters);
  XML_SetStartDoctypeDeclHandler(x, XMLParserCallbacks::doctype);
  XML_SetEntityDeclHandler(x, XMLParserCallbacks::entityDecl);
  XML_SetExternalEntityRefHandler(x, XMLParserCallbacks::externalEntity);
  XML_SetParamEntityParsing(x, XML_PARAM_ENTITY_PARSING_NEVER);

  if (active_) {
    try {
      active_->parserDidStartDocument(*this);
    } catch (...) {
      thrown_ = std::current_exception();
    }
  }
  XML_Status status = XML_STATUS_ERROR;
  // A delegate that threw or aborted at the document start leaves status at XML_STATUS_ERROR, so
  // an abort is reported below without reading any input.
  if (!thrown_ && !abort_) {
    status = XML_Parse(x, data_.data(), static_cast<int>(data_.size()), XML_TRUE);
  }
  // An error already recorded by refuse() is kept, as expat's own code would only say that parsing
  // was stopped.
  if (status != XML_STATUS_OK && !error_ && !thrown_) {
    if (abort_) {
      error_ = NSXMLParserError{NSXMLParserError::Aborted, "parsing aborted by the delegate", 0, 0};
    } else {
      error_ = NSXMLParserError{NSXMLParserError::Syntax, XML_ErrorString(XML_GetErrorCode(x)),
                                static_cast<long>(XML_GetCurrentLineNumber(x)),
                                static_cast<long>(XML_GetCurrentColumnNumber(x))};
    }
  }
  // Freed only after the error text and position were taken from it, and before the closing
  // delegate calls.
  XML_ParserFree(x);
  expat_ = nullptr;

  if (thrown_) return finish(false);
  if (error_) {
    fail();
    return finish(false);
  }
  if (active_) {
    try {
      active_->parserDidEndDocument(*this);
    } catch (...) {
      thrown_ = std::current_exception();
    }
  }
  // An exception from parserDidEndDocument() is rethrown here, so true is not returned in that
  // case.
  return finish(true);
}

}  // namespace platform
