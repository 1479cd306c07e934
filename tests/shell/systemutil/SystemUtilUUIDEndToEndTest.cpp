// "getUUID" across two runs of the host program on one home directory.
#include <gtest/gtest.h>

#include <regex>

#include "support/TestBundle.h"
#include "support/TestSupport.h"

namespace {

using testsupport::TempDir;
using testsupport::TestBundle;
using testsupport::writeFile;

std::string runOnce(const TestBundle& bundle, const TempDir& home, const std::string& vendorId) {
  TempDir device;
  writeFile(device / "device.json", "{\"identifierForVendor\": \"" + vendorId + "\"}");
  auto r =
      testsupport::runGameshell({"--bundle", bundle.path().string(), "--home", home.path().string(),
                                 "--device", (device / "device.json").string(), "--frames", "2"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // Identifiers reach the script's output only, never a log line.
  EXPECT_EQ(r.err.find(vendorId), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("71EA66B53EF4D54988460C5F2C32D23E"), std::string::npos) << r.err;
  return r.out;
}

TEST(SystemUtilUUIDEndToEndTest, StableAcrossRunsOnTheSameHome) {
  TestBundle bundle("com.example.star");
  TempDir home;
  writeFile(bundle / "src/main.lua", "print('uuid=' .. SystemUtil:getUUID(true))\n");

  std::string first = runOnce(bundle, home, "5D0C7A12-9B3E-4F61-8A2D-C47E19B0F365");
  EXPECT_TRUE(std::regex_search(first, std::regex("uuid=[0-9A-F]{32}\n"))) << first;
  // The second run reads the keychain, not the device's current identifier.
  std::string second = runOnce(bundle, home, "AAAAAAAA-AAAA-AAAA-AAAA-AAAAAAAAAAAA");
  EXPECT_EQ(second, first);
  EXPECT_NE(first.find("uuid=71EA66B53EF4D54988460C5F2C32D23E"), std::string::npos) << first;
}

}  // namespace
