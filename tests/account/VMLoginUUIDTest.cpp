// The login service's keychain-kept device identity.
#include "account/DeviceFixture.h"
#include "account/VMLoginUUID.h"
#include "platform/KeychainItemWrapper.h"

namespace {

using devicetest::DeviceTest;
using devicetest::kVendorId;

// Runs the device identity look-up against keychain items that the tests place or read back. The
// service name is built from the app's display name; an identity stored under it wins, and
// otherwise the vendor identifier is stored as given. The result is lower-cased and stripped of
// dashes on the way out, so the stored text and the returned text differ.
class VMLoginUUIDTest : public DeviceTest {
 protected:
  static platform::KeychainItemWrapper item(const std::string& displayName = "Star") {
    return platform::KeychainItemWrapper(KKeychainUserID,
                                         "IRMKeychain" + displayName + "IRMServiceName");
  }
};

TEST_F(VMLoginUUIDTest, StoredIdentityReturnedLowerCaseWithoutDashesAndNotRewritten) {
  ASSERT_TRUE(item().setSecretText("5D0C7A12-9B3E-4F61-8A2D-C47E19B0F365"));
  // A different vendor identifier, so the result shows which of the two was used.
  profile(R"({"identifierForVendor": "AAAAAAAA-AAAA-AAAA-AAAA-AAAAAAAAAAAA"})");
  VMLoginUUID uuid;
  EXPECT_EQ(uuid.firstRunAppWithUUID(), "5d0c7a129b3e4f618a2dc47e19b0f365");
  EXPECT_EQ(uuid.serviceName(), "IRMKeychainStarIRMServiceName");
  EXPECT_EQ(item().secretText(), "5D0C7A12-9B3E-4F61-8A2D-C47E19B0F365");
}

TEST_F(VMLoginUUIDTest, MissingOrEmptyItemStoresTheVendorIdentifierAsGiven) {
  for (bool emptyItem : {false, true}) {
    if (emptyItem)
      ASSERT_TRUE(item().setSecretText(""));
    else
      item().resetKeychainItem();
    EXPECT_EQ(VMLoginUUID().firstRunAppWithUUID(), "5d0c7a129b3e4f618a2dc47e19b0f365");
    EXPECT_EQ(item().secretText(), kVendorId);
    // A later device identifier does not change what was stored.
    profile(R"({"identifierForVendor": "AAAAAAAA-AAAA-AAAA-AAAA-AAAAAAAAAAAA"})");
    EXPECT_EQ(VMLoginUUID().firstRunAppWithUUID(), "5d0c7a129b3e4f618a2dc47e19b0f365");
    // Puts the vendor identifier back for the second pass, which would otherwise store the one
    // made of A's.
    profile(std::string(R"({"identifierForVendor": ")") + kVendorId + "\"}");
  }
}

TEST_F(VMLoginUUIDTest, NoVendorIdentifierStoresNothing) {
  profile(R"({"identifierForVendor": null})");
  EXPECT_EQ(VMLoginUUID().firstRunAppWithUUID(), std::nullopt);
  EXPECT_EQ(item().secretText(), std::nullopt);
}

TEST_F(VMLoginUUIDTest, ServiceNameFollowsTheDisplayName) {
  ASSERT_TRUE(item("Moon").setSecretText("11111111-2222-3333-4444-555555555555"));
  setInfo("com.example.moon", "Moon");
  EXPECT_EQ(VMLoginUUID().firstRunAppWithUUID(), "11111111222233334444555555555555");
  setInfo("com.example.star", "Star");
  // Nothing is stored under the "Star" name here, so this look-up falls back to the vendor
  // identifier and does not find Moon's.
  EXPECT_EQ(VMLoginUUID().firstRunAppWithUUID(), "5d0c7a129b3e4f618a2dc47e19b0f365");
  setInfo("com.example.none", "");
  VMLoginUUID none;
  none.firstRunAppWithUUID();
  // An empty display name is written into the service name as "(null)".
  EXPECT_EQ(none.serviceName(), "IRMKeychain(null)IRMServiceName");
}

}  // namespace
