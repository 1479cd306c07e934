// The companion login reply reader: XML whose joined character data is a JSON object with a
// "token".
#include <gtest/gtest.h>

#include "account/VMQuickLoginReply.h"

namespace {

using platform::Value;

// Runs a table of reply bodies through the static reader and compares each optional result with
// the expected one. Character data split by CDATA, entity references or sibling elements is joined
// before it is read as JSON, and the token keeps its JSON type, so 42 comes back as a number and
// not as text. A body that is empty, malformed, an array at the top, or has a missing or null
// token gives nullopt.
TEST(VMQuickLoginReplyTest, TokenFromReplies) {
  const std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
  struct Case {
    const char* name;
    std::string body;
    std::optional<Value> token;
  } cases[] = {
      {"plain", head + R"(<string xmlns="http://tempuri.org/">{"result":1,"token":"T1"}</string>)",
       Value("T1")},
      {"pieces around entity references and CDATA",
       head + "<string><![CDATA[{\"result\":1,]]>&quot;token&quot;:&quot;a&amp;b&lt;"
              "<![CDATA[\"}]]></string>",
       Value("a&b<")},
      {"pieces across elements", "<r><a>{\"token\":</a><b>\"T2\"}</b></r>", Value("T2")},
      {"white space around the JSON", "<string>\n  {\"token\": \"T3\"}\n</string>", Value("T3")},
      {"a number token", "<s>{\"token\":42}</s>", Value(42)},
      {"null token", "<s>{\"token\":null}</s>", std::nullopt},
      {"no token", head + R"(<string>{"result":0,"msg":"签名错误"}</string>)", std::nullopt},
      {"JSON array", "<s>[{\"token\":\"T\"}]</s>", std::nullopt},
      {"not JSON", "<s>token=T</s>", std::nullopt},
      {"empty body", "", std::nullopt},
      {"plain text", "System.InvalidOperationException", std::nullopt},
      {"HTML page",
       "<!DOCTYPE html>\n<html><head><title>Service Unavailable</title></head><body></body></html>",
       std::nullopt},
      {"broken XML", "<s>{\"token\":\"T\"}", std::nullopt},
      {"entity declarations",
       "<?xml version=\"1.0\"?><!DOCTYPE s [<!ENTITY e \"x\">]><s>{\"token\":\"&e;\"}</s>",
       std::nullopt},
  };
  for (const auto& c : cases) {
    // The case name is streamed into the message because all rows share this line, and EXPECT lets
    // the later rows run after a mismatch.
    EXPECT_EQ(VMQuickLoginReply::tokenFromReply(c.body), c.token) << c.name;
  }
}

}  // namespace
