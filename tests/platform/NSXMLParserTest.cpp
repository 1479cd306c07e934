// The XML event parser: events in document order with character data in expat's pieces, and
// documents refused before any entity can be expanded or the input grows without bound.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/NSXMLParser.h"

using namespace platform;

namespace {

// Writes every event as one short line.
class Recorder : public NSXMLParserDelegate {
 public:
  void parserDidStartDocument(NSXMLParser&) override { events.push_back("begin"); }
  void parserDidEndDocument(NSXMLParser&) override { events.push_back("end"); }
  void parserDidStartElement(NSXMLParser& p, const std::string& name,
                             const std::optional<std::string>& ns,
                             const std::optional<std::string>& qName,
                             const Attributes& attributes) override {
    std::string e = "<" + name;
    for (const auto& [k, v] : attributes) e += " " + k + "=" + v;
    if (ns || qName) e += " (namespace given)";
    events.push_back(e + ">");
    if (name == abortAt) p.abortParsing();
    if (name == throwAt) throw std::runtime_error("from the delegate");
    if (name == reenterAt) reentered = p.parse();
  }
  void parserDidEndElement(NSXMLParser&, const std::string& name, const std::optional<std::string>&,
                           const std::optional<std::string>&) override {
    events.push_back("</" + name + ">");
  }
  void parserFoundCharacters(NSXMLParser&, const std::string& s) override {
    events.push_back("text " + s);
    text += s;
    ++pieces;
  }
  void parserParseErrorOccurred(NSXMLParser&, const NSXMLParserError& e) override {
    events.push_back("error " + std::to_string(e.code));
  }

  std::vector<std::string> events;
  std::string text;
  int pieces = 0;
  std::string abortAt, throwAt, reenterAt;
  bool reentered = true;
};

struct Outcome {
  bool ok;
  std::shared_ptr<Recorder> recorder;
  std::optional<NSXMLParserError> error;
};

Outcome parse(const std::string& doc, std::shared_ptr<Recorder> r = std::make_shared<Recorder>()) {
  NSXMLParser parser(doc);
  parser.setDelegate(r);
  bool ok = parser.parse();
  return {ok, r, parser.parserError()};
}

}  // namespace

TEST(NSXMLParserTest, EventsInDocumentOrder) {
  Outcome run = parse(R"(<?xml version="1.0" encoding="utf-8"?>)"
                      R"(<a x="1" y="&lt;2"><b/>hi<![CDATA[ <raw> ]]></a>)");
  ASSERT_TRUE(run.ok);
  EXPECT_EQ(run.error, std::nullopt);
  std::vector<std::string> expected = {"begin",   "<a x=1 y=<2>", "<b>",  "</b>",
                                       "text hi", "text  <raw> ", "</a>", "end"};
  EXPECT_EQ(run.recorder->events, expected);
}

TEST(NSXMLParserTest, CharacterDataMayComeInPiecesThatJoinToTheText) {
  // The shape of a web service's reply: JSON inside one element, quotes as entities.
  Outcome run = parse(
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<string xmlns=\"http://tempuri.org/\">{&quot;token&quot;:&quot;T&#x4F60;&quot;}</string>");
  ASSERT_TRUE(run.ok);
  EXPECT_EQ(run.recorder->text, "{\"token\":\"T你\"}");
  EXPECT_GT(run.recorder->pieces, 1);
  EXPECT_EQ(run.recorder->events.front(), "begin");
  EXPECT_EQ(run.recorder->events[1], "<string xmlns=http://tempuri.org/>");
}

TEST(NSXMLParserTest, RefusedAndMalformedDocuments) {
  const std::string laughs =
      "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">"
      "<!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
      "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">]>"
      "<lolz>&lol3;</lolz>";
  struct Case {
    const char* name;
    std::string doc;
    NSXMLParserError::Code code;
  } cases[] = {
      {"entity expansion", laughs, NSXMLParserError::DocumentTypeRefused},
      {"external entity", "<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><r>&x;</r>",
       NSXMLParserError::DocumentTypeRefused},
      {"external DTD", "<!DOCTYPE r SYSTEM \"http://127.0.0.1:1/r.dtd\"><r/>",
       NSXMLParserError::DocumentTypeRefused},
      {"plain DOCTYPE", "<!DOCTYPE r><r>x</r>", NSXMLParserError::DocumentTypeRefused},
      {"undefined entity", "<r>&x;</r>", NSXMLParserError::Syntax},
      {"unclosed element", "<r><s></r>", NSXMLParserError::Syntax},
      {"empty document", "", NSXMLParserError::Syntax},
      {"HTML page", "<html><body><p>Server Error<br></body></html>", NSXMLParserError::Syntax},
      {"two roots", "<a/><b/>", NSXMLParserError::Syntax},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome run = parse(c.doc);
    EXPECT_FALSE(run.ok);
    ASSERT_TRUE(run.error);
    EXPECT_EQ(run.error->code, c.code);
    EXPECT_FALSE(run.error->message.empty());
    EXPECT_EQ(run.recorder->events.back(), "error " + std::to_string(c.code));
    EXPECT_EQ(run.recorder->text.find("lol"), std::string::npos);
    EXPECT_EQ(run.recorder->text.find("root"), std::string::npos);
  }
}

TEST(NSXMLParserTest, InputIsCappedAtSixteenMebibytes) {
  auto doc = [](size_t size) {
    std::string d = "<a>";
    d.append(size - 7, 'x');
    return d + "</a>";
  };
  Outcome atCap = parse(doc(NSXMLParser::kMaxDocumentBytes));
  EXPECT_TRUE(atCap.ok);
  EXPECT_EQ(atCap.recorder->text.size(), NSXMLParser::kMaxDocumentBytes - 7);

  Outcome over = parse(doc(NSXMLParser::kMaxDocumentBytes + 1));
  EXPECT_FALSE(over.ok);
  ASSERT_TRUE(over.error);
  EXPECT_EQ(over.error->code, NSXMLParserError::TooLarge);
  EXPECT_EQ(over.recorder->events, std::vector<std::string>{"error 3"});
}

TEST(NSXMLParserTest, DelegateCanStopTheParse) {
  auto r = std::make_shared<Recorder>();
  r->abortAt = "b";
  Outcome aborted = parse("<a><b>x</b><c/></a>", r);
  EXPECT_FALSE(aborted.ok);
  ASSERT_TRUE(aborted.error);
  EXPECT_EQ(aborted.error->code, NSXMLParserError::Aborted);
  std::vector<std::string> expected = {"begin", "<a>", "<b>", "error 4"};
  EXPECT_EQ(r->events, expected);

  auto t = std::make_shared<Recorder>();
  t->throwAt = "b";
  EXPECT_THROW(parse("<a><b>x</b></a>", t), std::runtime_error);
  EXPECT_EQ(t->events.back(), "<b>");  // nothing after the throw

  auto again = std::make_shared<Recorder>();
  again->reenterAt = "a";
  EXPECT_TRUE(parse("<a>x</a>", again).ok);
  EXPECT_FALSE(again->reentered);
}

TEST(NSXMLParserTest, ParsesWithoutADelegateOrOneThatIsGone) {
  NSXMLParser none("<a/>");
  EXPECT_TRUE(none.parse());
  NSXMLParser bad("<a>");
  EXPECT_FALSE(bad.parse());

  auto r = std::make_shared<Recorder>();
  NSXMLParser parser("<a>x</a>");
  parser.setDelegate(r);
  std::weak_ptr<Recorder> watch = r;
  r.reset();
  EXPECT_TRUE(parser.parse());
  EXPECT_TRUE(watch.expired());
}
