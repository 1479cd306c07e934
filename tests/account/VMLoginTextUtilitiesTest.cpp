// The account service's text helpers: JSON text, MD5 text, query items by position, the strict
// percent encoder and decoder, and the local IPv4 address from the device's interfaces.
#include "account/DeviceFixture.h"
#include "account/VMLoginJsonEncode.h"
#include "account/VMLoginSDKCommon.h"
#include "account/VMLoginURLEncode.h"

#include <limits>

namespace {

using platform::Value;

// Pins the account service's small text helpers with tables of input and exact output; each call
// stands alone apart from the address look-up, which reads the device profile set just before it.
// Failure has three forms to tell apart: an empty text from the item look-up, no value from the
// decoder and the JSON helpers, and the text "error" from the address look-up.
TEST(VMLoginSDKCommonTest, Md5KnownAnswersInLowerCase) {
  EXPECT_EQ(VMLoginSDKCommon::md5(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(VMLoginSDKCommon::md5("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(VMLoginSDKCommon::md5("message digest"), "f96b697d7cb7938d525a2f31aaf161d0");
  // Digested up to an embedded zero character.
  EXPECT_EQ(VMLoginSDKCommon::md5(std::string("abc\0def", 7)), VMLoginSDKCommon::md5("abc"));
  EXPECT_EQ(VMLoginSDKCommon::md5("你"), "df1fd9101108b40d26977a8d0bb9fd1e");
}

TEST(VMLoginSDKCommonTest, ItemByPosition) {
  std::vector<std::string> items = {"mod=callbackReg", "token=T", "username", "usernameX=P",
                                    "a=b=c"};
  // The item at index must start with prefix, and what follows its first "=" is the answer. With
  // "username" at 3, "usernameX=P" starts with the prefix and is cut to "P". An index outside the
  // list, below zero included, gives an empty text.
  struct Case {
    const char* prefix;
    int32_t index;
    const char* expected;
  } cases[] = {
      {"mod=", 0, "callbackReg"},
      {"mod=", 1, ""},  // prefix differs
      {"mod=", 5, ""},
      {"mod=", -1, ""},
      {"mod=", INT32_MIN, ""},
      {"username", 3, "P"},  // cut at the item's first "="
      {"username", 2, ""},   // no "="
      {"a=", 4, "b=c"},
      {"", 1, "T"},
      {"Mod=", 0, ""},              // case-sensitive
      {"mod=callbackRegX", 0, ""},  // prefix longer than the item
  };
  for (const auto& c : cases) {
    EXPECT_EQ(VMLoginSDKCommon::stringByComponentItem(c.prefix, items, c.index), c.expected)
        << c.prefix << " @" << c.index;
  }
  EXPECT_EQ(VMLoginSDKCommon::stringByComponentItem("", {}, 0), "");
}

TEST(VMLoginURLEncodeTest, StrictEncoderEscapesAllButUnreserved) {
  // Escaping works on UTF-8 bytes with upper-case hex digits, so é becomes two escapes, C3 and A9.
  // Signs that separate the parts of an address, such as "/" and "&", are escaped as well, so a
  // value can be put inside a query.
  struct Case {
    const char* text;
    const char* encoded;
  } cases[] = {
      {" ", "%20"},
      {"&", "%26"},
      {"=", "%3D"},
      {"/", "%2F"},
      {"é", "%C3%A9"},
      {"AZaz09-._~", "AZaz09-._~"},
      {":?#[]@!$'()*+,;%", "%3A%3F%23%5B%5D%40%21%24%27%28%29%2A%2B%2C%3B%25"},
      {"\"<>\\^`{|}", "%22%3C%3E%5C%5E%60%7B%7C%7D"},
      {"\n\x7f", "%0A%7F"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(VMLoginURLEncode::URLEncodedString(c.text), c.encoded);
}

TEST(VMLoginURLEncodeTest, DecoderReplacesEveryEscapeOrGivesNothing) {
  struct Case {
    const char* text;
    // No value means the text could not be decoded as a whole; one bad escape spoils it, and no
    // partly decoded text is returned.
    std::optional<std::string> decoded;
  } cases[] = {
      {"%E4%BD%A0%20x", "你 x"}, {"a+b", "a+b"},         // "+" is not a space here
      {"%3d%3D", "=="},          {"%2525", "%25"},       // one pass only
      {"plain", "plain"},        {"%FF", std::nullopt},  // not UTF-8
      {"%C3", std::nullopt},                             // truncated sequence
      {"100%", std::nullopt},                            // malformed escapes
      {"%4", std::nullopt},      {"%G1", std::nullopt}, {"%ED%A0%80", std::nullopt},  // a surrogate
  };
  for (const auto& c : cases)
    EXPECT_EQ(VMLoginURLEncode::URLDecodedString(c.text), c.decoded) << c.text;
  // A lone "%" cannot be decoded as it stands, but encoding makes it "%25" first, so it survives
  // the round trip.
  for (const std::string s : {"a b&c=d/é你~", "%", "\x01"})
    EXPECT_EQ(VMLoginURLEncode::URLDecodedString(VMLoginURLEncode::URLEncodedString(s)), s);
}

TEST(VMLoginJsonEncodeTest, ReadsBareValuesAndWritesOnlyContainers) {
  EXPECT_EQ(VMLoginJsonEncode::JasonStringToArrayOrNSDictionary("3"), Value(3));
  EXPECT_EQ(VMLoginJsonEncode::JasonStringToArrayOrNSDictionary(" \"x\" "), Value("x"));
  // The text "null" is read as a null value, which is a result; unreadable text gives no value at
  // all.
  EXPECT_EQ(VMLoginJsonEncode::JasonStringToArrayOrNSDictionary("null"), Value());
  for (const char* bad : {"{", "", "[1,]", "{\"a\":1} x"})
    EXPECT_EQ(VMLoginJsonEncode::JasonStringToArrayOrNSDictionary(bad), std::nullopt) << bad;

  Value object = Value::Dictionary{};
  object.set("uid", "10001");
  object.set("time", 17);
  object.set("list", Value::Array{"a", true});
  auto text = VMLoginJsonEncode::ArrayOrNSDictionaryToJsonString(object);
  ASSERT_TRUE(text);
  EXPECT_NE(text->find('\n'), std::string::npos) << "pretty-printed";
  EXPECT_EQ(VMLoginJsonEncode::JasonStringToArrayOrNSDictionary(*text), object);
  EXPECT_EQ(VMLoginJsonEncode::ArrayOrNSDictionaryToJsonString(Value("bare")), std::nullopt);
  // JSON has no way to write infinity, so one such number makes the whole container fail.
  EXPECT_EQ(VMLoginJsonEncode::ArrayOrNSDictionaryToJsonString(
                Value(Value::Array{Value(std::numeric_limits<double>::infinity())})),
            std::nullopt);
}

class FetchIPAddressTest : public devicetest::DeviceTest {};

TEST_F(FetchIPAddressTest, LastIPv4AddressOfEn0OrEn1) {
  // The name must be exactly en0 or en1: "en00" and "en" are passed over. With both present, en1's
  // address is the one returned.
  struct Case {
    const char* interfaces;
    const char* expected;
  } cases[] = {
      {R"({"en0": "192.168.1.23"})", "192.168.1.23"},
      {R"({"en0": "10.0.0.2", "en1": "10.0.0.3"})", "10.0.0.3"},
      {R"({"en1": "fe80::1", "en0": "10.0.0.2"})", "10.0.0.2"},  // IPv6 is not taken
      {R"({"pdp_ip0": "100.64.0.9"})", "error"},                 // cellular only
      {R"({"en00": "10.0.0.4", "en": "10.0.0.5"})", "error"},
      {R"({})", "error"},
  };
  for (const auto& c : cases) {
    // Clears the interfaces of the case before, so they cannot answer for this one.
    platform::DeviceProfile::current().reset();
    profile(R"({"interfaces": {"en0": null}})");  // drop the default Wi-Fi address
    profile(std::string(R"({"interfaces": )") + c.interfaces + "}");
    EXPECT_EQ(VMLoginSDKCommon::fetchIPAddress(), c.expected) << c.interfaces;
  }
}

}  // namespace
