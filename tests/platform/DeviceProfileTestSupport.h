// A fixture for tests that set device profile values: the profile starts and ends as its
// defaults.
#pragma once

#include <gtest/gtest.h>

#include "platform/DeviceProfile.h"
#include "platform/Json.h"

class DeviceProfileFixture : public ::testing::Test {
 protected:
  void SetUp() override { platform::DeviceProfile::current().reset(); }
  void TearDown() override { platform::DeviceProfile::current().reset(); }
  static void profile(const char* json) {
    platform::DeviceProfile::current().merge(*platform::parseJson(json));
  }
};
