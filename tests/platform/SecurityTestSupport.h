// A fixture for keychain tests: a fresh keychain in a temporary home, and query builders.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "platform/Home.h"
#include "platform/Security.h"
#include "platform/Value.h"
#include "support/TestSupport.h"

// Gives each keychain test its own keychain: SetUp resets the keychain before moving the home to a
// temporary directory, and TearDown resets it again while that directory still exists, since home_
// is destroyed only afterwards.
class KeychainFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SecKeychainReset();
    ASSERT_TRUE(platform::Home::current().setRoot(home_.path()));
  }
  void TearDown() override { platform::SecKeychainReset(); }

  static platform::Value item(const std::string& account, const std::string& service) {
    platform::Value q = platform::Value::Dictionary{};
    q.set(platform::kSecClass, platform::kSecClassGenericPassword);
    q.set(platform::kSecAttrAccount, account);
    q.set(platform::kSecAttrService, service);
    return q;
  }
  // Works on its own copy, so one base query can serve several cases unchanged.
  static platform::Value with(platform::Value v, const std::string& key, platform::Value x) {
    v.set(key, std::move(x));
    return v;
  }

  testsupport::TempDir home_;
};
