// Service replies are outside XML: parse any bytes and check that the events stay consistent
// (elements balanced on success, nothing after an error or the end of the document).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/NSXMLParser.h"

namespace {

// Parses the input once with a delegate that tracks element depth and how parsing finished, then
// compares that record with what the parser itself reports. Each callback runs check() before
// changing state, so an event arriving after the end or an error aborts at once.
class Checker : public platform::NSXMLParserDelegate {
 public:
  void parserDidStartElement(platform::NSXMLParser&, const std::string&,
                             const std::optional<std::string>&, const std::optional<std::string>&,
                             const Attributes&) override {
    check();
    ++depth;
  }
  void parserDidEndElement(platform::NSXMLParser&, const std::string&,
                           const std::optional<std::string>&,
                           const std::optional<std::string>&) override {
    check();
    // Start, end, end takes depth through 1, 0, -1 and aborts at the unmatched end.
    if (--depth < 0) std::abort();
  }
  void parserFoundCharacters(platform::NSXMLParser&, const std::string&) override { check(); }
  void parserDidEndDocument(platform::NSXMLParser&) override {
    check();
    ended = true;
  }
  void parserParseErrorOccurred(platform::NSXMLParser&,
                                const platform::NSXMLParserError&) override {
    check();
    failed = true;
  }
  void check() const {
    if (failed || ended) std::abort();
  }
  int depth = 0;
  bool failed = false, ended = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string doc(reinterpret_cast<const char*>(data), size);
  auto checker = std::make_shared<Checker>();
  platform::NSXMLParser parser(doc);
  parser.setDelegate(checker);
  bool ok = parser.parse();
  // Success needs ended set, failed clear and no parser error; failure needs the reverse of all
  // three.
  if (ok != checker->ended || ok == checker->failed || ok == parser.parserError().has_value()) {
    std::abort();
  }
  // A failed parse may stop inside open elements, so balance is required only on success.
  if (ok && checker->depth != 0) std::abort();
  return 0;
}
