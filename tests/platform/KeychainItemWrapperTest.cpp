// The keychain wrapper over one item, on a real database in a temporary home: reads, writes and
// resets.
#include "platform/KeychainItemWrapper.h"

#include <gtest/gtest.h>

#include "SecurityTestSupport.h"
#include "platform/Security.h"

using namespace platform;

namespace {

class KeychainItemWrapperTest : public KeychainFixture {};

TEST_F(KeychainItemWrapperTest, WrapperReadsWritesAndResets) {
  KeychainItemWrapper w("com.UserUUID", "IRMKeychainStarIRMServiceName");
  EXPECT_EQ(w.secretText(), std::nullopt);
  EXPECT_EQ(w.objectForKey(kSecAttrAccount), std::nullopt);
  EXPECT_TRUE(w.setSecretText("5D0C7A12-9B3E-4F61-8A2D-C47E19B0F365"));
  EXPECT_TRUE(w.setSecretText("second"));  // replaces
  EXPECT_TRUE(w.setObjectForKey("label", kSecAttrLabel));
  EXPECT_FALSE(w.setObjectForKey("x", kSecAttrAccount));
  KeychainItemWrapper again("com.UserUUID", "IRMKeychainStarIRMServiceName");
  EXPECT_EQ(again.secretText(), "second");
  EXPECT_EQ(again.objectForKey(kSecAttrLabel), Value("label"));
  EXPECT_EQ(again.objectForKey(kSecAttrAccount), Value("com.UserUUID"));
  EXPECT_EQ(KeychainItemWrapper("com.UserUUID", "IRMKeychainOtherIRMServiceName").secretText(),
            std::nullopt);
  EXPECT_TRUE(again.resetKeychainItem());
  EXPECT_EQ(w.secretText(), std::nullopt);
}

}  // namespace
