// The native side of "SystemUtil": network type, device identifier and keychain store, device
// strings, paths and URLs.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "SystemUtilFixture.h"
#include "platform/CTTelephonyNetworkInfo.h"
#include "platform/NSKeyedArchiver.h"
#include "shell/keychain/Keychain.h"
#include "shell/systemutil/SystemUtil.h"

namespace {

using platform::Value;
using systemutiltest::kVendorDigest;
using systemutiltest::SystemUtilNativeTest;

TEST_F(SystemUtilNativeTest, NetworkTypeAcrossReachabilityRadiosAndSystemVersions) {
  struct Case {
    const char* status;
    const char* radio;  // null: the platform reports none
    const char* version;
    int type;
  };
  const Case cases[] = {
      {"wifi", "CTRadioAccessTechnologyGPRS", "9.3", 1},
      {"wifi", "CTRadioAccessTechnologyLTE", "6.1", 1},
      {"cellular", "CTRadioAccessTechnologyLTE", "6.1.3", 2},  // before 7: no radio
      {"none", "CTRadioAccessTechnologyLTE", "6.0", 0},
      {"cellular", "CTRadioAccessTechnologyGPRS", "7.0", 2},
      {"cellular", "CTRadioAccessTechnologyEdge", "8.1", 2},
      {"cellular", "CTRadioAccessTechnologyWCDMA", "9.0", 3},
      {"cellular", "CTRadioAccessTechnologyHSDPA", "9.0", 3},
      {"cellular", "CTRadioAccessTechnologyHSUPA", "9.0", 3},
      {"cellular", "CTRadioAccessTechnologyCDMA1x", "9.0", 3},
      {"cellular", "CTRadioAccessTechnologyCDMAEVDORev0", "9.0", 3},
      {"cellular", "CTRadioAccessTechnologyCDMAEVDORevA", "9.0", 3},
      {"cellular", "CTRadioAccessTechnologyCDMAEVDORevB", "9.0", 3},
      {"cellular", "CTRadioAccessTechnologyeHRPD", "9.0", 3},
      {"cellular", "CTRadioAccessTechnologyLTE", "10.3.1", 4},
      {"cellular", "CTRadioAccessTechnologyNR", "14.1", 2},  // unlisted: the base
      {"cellular", nullptr, "9.0", 2},
      {"none", "CTRadioAccessTechnologyLTE", "9.0", 4},  // the radio alone decides
      {"none", "CTRadioAccessTechnologyEdge", "9.0", 2},
      {"none", nullptr, "9.0", 0},
      {"cellular", "CTRadioAccessTechnologyLTE", "", 2},  // no version reads as 0
  };
  for (const auto& c : cases) {
    std::string radio = c.radio ? std::string("\"") + c.radio + "\"" : "null";
    profile(std::string(R"({"network": {"status": ")") + c.status + R"(", "radio": )" + radio +
            R"(}, "systemVersion": ")" + c.version + "\"}");
    EXPECT_EQ(SystemUtil::getNetWokType(), c.type)
        << c.status << " " << (c.radio ? c.radio : "none") << " " << c.version;
  }
}

TEST_F(SystemUtilNativeTest, NetworkTypeLogsTheRadioAndItsChanges) {
  platform::Settings::shared().set("systemutil.probeHost", "probe.example");
  profile(R"({"network": {"status": "wifi", "unreachableHosts": ["probe.example"],
                          "radio": "CTRadioAccessTechnologyHSDPA"}})");
  EXPECT_EQ(SystemUtil::getNetWokType(), 3);
  profile(R"({"network": {"radio": "CTRadioAccessTechnologyLTE"}})");
  platform::CTTelephonyNetworkInfo::radioAccessTechnologyChanged();
  auto logs = logLines();
  EXPECT_NE(std::find(logs.begin(), logs.end(),
                      "Current Radio Access Technology: CTRadioAccessTechnologyHSDPA"),
            logs.end());
  EXPECT_NE(std::find(logs.begin(), logs.end(),
                      "New Radio Access Technology: CTRadioAccessTechnologyLTE"),
            logs.end());
}

TEST_F(SystemUtilNativeTest, FirstUUIDIsSavedThenReadBack) {
  EXPECT_EQ(SystemUtil::getUUID(true), kVendorDigest);  // MD5 of the text, not of 16 raw bytes
  EXPECT_EQ(stored(), dictionary({{"com.example.star", devicetest::kVendorId}}));
  // Later calls read the keychain, whatever the device now reports.
  profile(R"({"identifierForVendor": "AAAAAAAA-AAAA-AAAA-AAAA-AAAAAAAAAAAA"})");
  EXPECT_EQ(SystemUtil::getUUID(false), kVendorDigest);
  EXPECT_EQ(stored(), dictionary({{"com.example.star", devicetest::kVendorId}}));
}

TEST_F(SystemUtilNativeTest, UnusableStoredObjectsAreReplacedByThisApplicationsEntryAlone) {
  const Value unusable[] = {
      dictionary({{"com.example.star", ""}}),
      dictionary({{"com.example.moon", "11111111-2222-3333-4444-555555555555"},
                  {"com.example.sun", "66666666-7777-8888-9999-000000000000"}}),
      Value("not a dictionary"),
      Value(Value::Array{Value("com.example.star")}),
  };
  for (const auto& old : unusable) {
    Keychain::save("velmora", old);
    EXPECT_EQ(SystemUtil::getUUID(true), kVendorDigest);
    EXPECT_EQ(stored(), dictionary({{"com.example.star", devicetest::kVendorId}}));
  }
}

TEST_F(SystemUtilNativeTest, MalformedArchiveIsLoggedAndReplaced) {
  Value item = Keychain::getKeychainQuery("velmora");
  item.set(platform::kSecValueData, Value::Data{"bplist00 not really"});
  ASSERT_EQ(platform::SecItemAdd(item, nullptr), platform::errSecSuccess);
  EXPECT_EQ(Keychain::load("velmora"), std::nullopt);
  auto logs = logLines();
  ASSERT_FALSE(logs.empty());
  EXPECT_EQ(logs.back().rfind("Unarchive of velmora failed: ", 0), 0u) << logs.back();
  EXPECT_EQ(SystemUtil::getUUID(true), kVendorDigest);
  EXPECT_EQ(stored(), dictionary({{"com.example.star", devicetest::kVendorId}}));
}

TEST_F(SystemUtilNativeTest, NoVendorIdentifierGivesEmptyTextAndSavesNothing) {
  profile(R"({"identifierForVendor": null})");
  EXPECT_EQ(SystemUtil::getUUID(true), "");
  EXPECT_EQ(Keychain::load("velmora"), std::nullopt);
}

TEST_F(SystemUtilNativeTest, KeychainItemPerKey) {
  EXPECT_EQ(Keychain::getKeychainQuery("k"),
            Value(Value::Dictionary{
                {platform::kSecClass, platform::kSecClassGenericPassword},
                {platform::kSecAttrService, "k"},
                {platform::kSecAttrAccount, "k"},
                {platform::kSecAttrAccessible, platform::kSecAttrAccessibleAfterFirstUnlock}}));
  Value object = Value::Dictionary{{"n", 7}, {"list", Value::Array{"a", 2.5}}};
  Keychain::save("k", object);
  Keychain::save("other", "x");
  EXPECT_EQ(Keychain::load("k"), object);
  Keychain::save("k", "replaced");
  EXPECT_EQ(Keychain::load("k"), Value("replaced"));
  Keychain::delete_("k");
  EXPECT_EQ(Keychain::load("k"), std::nullopt);
  EXPECT_EQ(Keychain::load("other"), Value("x"));
}

TEST_F(SystemUtilNativeTest, DigestIsUpperCaseHexOfTheBytesBeforeAnyZero) {
  EXPECT_EQ(SystemUtilIOSImp::md5HexDigest(""), "D41D8CD98F00B204E9800998ECF8427E");
  EXPECT_EQ(SystemUtilIOSImp::md5HexDigest("abc"), "900150983CD24FB0D6963F7D28E17F72");
  EXPECT_EQ(SystemUtilIOSImp::md5HexDigest(std::string("ab\0cd", 5)),
            "187EF4436122D1CC2F40DC2B92F0EBA0");
}

TEST_F(SystemUtilNativeTest, DeviceStringsAndCarrier) {
  profile(R"({"machine": "iPhone7,1", "systemVersion": "9.2",
              "screen": {"width": 414, "height": 736, "scale": 3},
              "carrier": {"name": "China Unicom"}})");
  EXPECT_EQ(SystemUtil::getResolution(), "1242*2208");
  EXPECT_EQ(SystemUtil::getDeviceName(), "iPhone 6Plus");
  EXPECT_EQ(SystemUtil::getVersion(), "9.2");
  EXPECT_EQ(SystemUtil::getISPID(), "China Unicom");
  profile(R"({"carrier": {"name": null}, "systemVersion": null})");
  EXPECT_EQ(SystemUtil::getISPID(), "Unknown");
  EXPECT_EQ(SystemUtil::getVersion(), "");
  profile(R"({"carrier": null})");
  EXPECT_EQ(SystemUtil::getISPID(), "Unknown");
}

TEST_F(SystemUtilNativeTest, DocumentsPathAndOpeningURLs) {
  EXPECT_EQ(SystemUtil::getPicturePath(), (home.path() / "Documents").string());
  SystemUtil::openUrl("https://example.com/page?a=1");
  SystemUtil::openUrl("");
  EXPECT_EQ(platform::UIApplication::sharedApplication().openedURLs(),
            std::vector<std::string>{"https://example.com/page?a=1"});
}

}  // namespace
