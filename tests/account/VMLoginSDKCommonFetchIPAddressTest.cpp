// The local IPv4 address from the device's interfaces.
#include "account/DeviceFixture.h"
#include "account/VMLoginSDKCommon.h"

namespace {

class VMLoginSDKCommonFetchIPAddressTest : public devicetest::DeviceTest {};

TEST_F(VMLoginSDKCommonFetchIPAddressTest, LastIPv4AddressOfEn0OrEn1) {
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
    platform::DeviceProfile::current().reset();
    profile(R"({"interfaces": {"en0": null}})");  // drop the default Wi-Fi address
    profile(std::string(R"({"interfaces": )") + c.interfaces + "}");
    EXPECT_EQ(VMLoginSDKCommon::fetchIPAddress(), c.expected) << c.interfaces;
  }
}

}  // namespace
