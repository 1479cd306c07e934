// The page markers' texts and payloads, the success page address and the Alipay return scheme.
#include "payment/VMPaymentMarkers.h"

#include <gtest/gtest.h>

#include "engine/base64.h"
#include "payment/VMPaymentViewController.h"
#include "platform/Json.h"
#include "platform/NSBundle.h"
#include "platform/Plist.h"
#include "platform/Settings.h"
#include "support/PlatformReset.h"
#include "support/TestSupport.h"

namespace {

using cocos2d::base64EncodeString;
using platform::Value;

// Two addresses with different hosts are set, so a result shows which of them it was built from.
class VMPaymentMarkersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::resetPlatform(testsupport::Clock::Real);
    platform::Settings::shared().set("payment.configURL",
                                     "http://pay.example/sdk/paysdk_callback.aspx");
    platform::Settings::shared().set("payment.sandboxConfigURL",
                                     "http://sandbox.example:8080/sdk/paysdk_callback.aspx");
  }
  // Settings are shared by the whole process, so they are cleared to keep these addresses out of
  // other tests.
  void TearDown() override { platform::Settings::shared().clear(); }
};

// The host comes from payment.configURL; the sandbox address plays no part here. The alipay and
// xqtweixin markers end in "val=", where the payload follows directly.
TEST_F(VMPaymentMarkersTest, MarkersCarryTheMarkerHost) {
  EXPECT_EQ(payment::backGameURL(), "vm://pay.example/?mod=callbackgame");
  EXPECT_EQ(payment::alipayURL(), "vm://pay.example/?mod=alipay&val=");
  EXPECT_EQ(payment::xqtweixinURL(), "vm://pay.example/?mod=xqtweixin&val=");
}

// Line breaks, spaces, "*" and "-" are skipped, and padding may be missing or too long. Three
// characters left over still hold two bytes, so "YWI" gives "ab". A single one left over holds six
// bits, less than a byte, so "Y" and "YWJjZ" give no result. Empty input gives an empty text, not
// a missing one.
TEST_F(VMPaymentMarkersTest, Base64IgnoringUnknownCharacters) {
  struct Case {
    const char* in;
    std::optional<std::string> out;
  } cases[] = {
      {"YWJj", "abc"},     {"YW\nJj", "abc"},       {"Y W*J-j", "abc"},      {"YWI=", "ab"},
      {"YWI", "ab"},       {"YQ==", "a"},           {"YWJjZA=====", "abcd"}, {"", ""},
      {"Y", std::nullopt}, {"YWJjZ", std::nullopt}, {"5L2g5aW9", "你好"},
  };
  for (const auto& c : cases) EXPECT_EQ(payment::decodeBase64IgnoringUnknown(c.in), c.out) << c.in;
}

// A payload passes through three steps: every copy of the marker is removed, the rest is decoded
// and the bytes must be UTF-8. A failure in either of the last two gives no value.
TEST_F(VMPaymentMarkersTest, PayloadRemovesEveryOccurrenceOfTheMarker) {
  std::string order = "partner=\"2088\"&out_trade_no=\"N1\"&sign=\"c2ln\"";
  std::string b64 = base64EncodeString(order);
  std::string m = payment::alipayURL();
  EXPECT_EQ(payment::markerPayload(m + b64, m), order);
  // The marker twice, the second inside the payload: both go before decoding.
  std::string half = b64.substr(0, 8);
  // Most of the marker's characters belong to the Base64 alphabet, so a copy left inside would be
  // decoded along with the order and spoil it.
  EXPECT_EQ(payment::markerPayload(m + half + m + b64.substr(8), m), order);
  // Not UTF-8, not Base64.
  EXPECT_EQ(payment::markerPayload(m + base64EncodeString("\xff\xfe"), m), std::nullopt);
  EXPECT_EQ(payment::markerPayload(m + "Q", m), std::nullopt);
}

TEST_F(VMPaymentMarkersTest, WeChatPayPayloadIsAnObjectOrNothing) {
  Value full = payment::weChatPayOrder(std::string(R"({"mhtOrderNo":"N","sign":"s"})"));
  EXPECT_EQ(full.stringFor("mhtOrderNo"), "N");
  // An array, a bare string, broken JSON and no text at all. Each gives an empty dictionary, so a
  // caller can look up keys without checking first.
  for (std::optional<std::string> text :
       {std::optional<std::string>("[1,2]"), std::optional<std::string>("\"x\""),
        std::optional<std::string>("{"), std::optional<std::string>()}) {
    EXPECT_EQ(payment::weChatPayOrder(text), Value(Value::Dictionary{})) << text.value_or("none");
  }
}

// The flag selects which configured address is used, port included. For the usual address the
// callback page gives way to "sdk/index.aspx?back=1". An address that does not end in that page is
// kept whole and the same tail follows it without a slash, hence "callbacksdk".
TEST_F(VMPaymentMarkersTest, SuccessPageFollowsTheSandboxSwitch) {
  EXPECT_EQ(payment::successPageURL(false), "http://pay.example/sdk/index.aspx?back=1");
  EXPECT_EQ(payment::successPageURL(true), "http://sandbox.example:8080/sdk/index.aspx?back=1");
  platform::Settings::shared().set("payment.configURL", "http://pay.example/callback");
  EXPECT_EQ(payment::successPageURL(false), "http://pay.example/callbacksdk/index.aspx?back=1");
}

// Within the first URL type, entries that are not strings are skipped, so [7,"abc","def"] gives
// "abc". Later types are not consulted: a first type holding just 7 gives nothing, although the
// second offers "x". Missing or wrongly typed lists give nothing as well.
TEST_F(VMPaymentMarkersTest, FirstURLScheme) {
  struct Case {
    const char* info;
    std::optional<std::string> scheme;
  } cases[] = {
      {R"({"CFBundleIdentifier":"t","CFBundleURLTypes":[{"CFBundleURLSchemes":[7,"abc","def"]}]})",
       "abc"},
      {R"({"CFBundleIdentifier":"t","CFBundleURLTypes":[{"CFBundleURLSchemes":[7]},{"CFBundleURLSchemes":["x"]}]})",
       std::nullopt},
      {R"({"CFBundleIdentifier":"t","CFBundleURLTypes":[]})", std::nullopt},
      {R"({"CFBundleIdentifier":"t","CFBundleURLTypes":["abc"]})", std::nullopt},
      {R"({"CFBundleIdentifier":"t","CFBundleURLTypes":[{"CFBundleURLSchemes":"abc"}]})",
       std::nullopt},
      {R"({"CFBundleIdentifier":"t"})", std::nullopt},
  };
  // The scheme comes from the main bundle's information dictionary (which names the bundle).
  const platform::NSBundle saved = platform::NSBundle::main();
  testsupport::TempDir bundle;
  for (const auto& c : cases) {
    // Each case overwrites the same Info.plist, so the bundle has to be loaded again before the
    // scheme is asked for.
    ASSERT_TRUE(platform::writePlistFile(bundle / "Info.plist", *platform::parseJson(c.info)));
    ASSERT_TRUE(platform::NSBundle::main().load(bundle.path()));
    EXPECT_EQ(VMPaymentViewController().respondsToUrl(), c.scheme) << c.info;
  }
  platform::NSBundle::main() = saved;
}

}  // namespace
