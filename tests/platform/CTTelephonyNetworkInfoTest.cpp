// The carrier and radio technology from the profile: values pass through unchanged, absent ones
// stay absent; a radio change is posted to observers.
#include <gtest/gtest.h>

#include "DeviceProfileTestSupport.h"
#include "platform/CTTelephonyNetworkInfo.h"
#include "platform/NSNotificationCenter.h"

using namespace platform;

namespace {

class CTTelephonyNetworkInfoTest : public DeviceProfileFixture {};

TEST_F(CTTelephonyNetworkInfoTest, TelephonyAbsentValuesStayAbsent) {
  CTTelephonyNetworkInfo info;
  auto carrier = info.subscriberCellularProvider();
  ASSERT_TRUE(carrier);
  EXPECT_EQ(carrier->mobileCountryCode, "460");
  EXPECT_EQ(info.currentRadioAccessTechnology(), CTRadioAccessTechnologyLTE);
  profile(R"({"carrier": {"mnc": null, "name": ""}, "network": {"radio": null}})");
  carrier = info.subscriberCellularProvider();
  ASSERT_TRUE(carrier);
  EXPECT_EQ(carrier->mobileNetworkCode, std::nullopt);
  EXPECT_EQ(carrier->carrierName, std::nullopt);
  EXPECT_EQ(info.currentRadioAccessTechnology(), std::nullopt);
  profile(R"({"carrier": null})");
  EXPECT_EQ(info.subscriberCellularProvider(), nullptr);

  int seen = 0;
  auto token = NSNotificationCenter::defaultCenter().addObserver(
      nullptr, CTRadioAccessTechnologyDidChangeNotification, nullptr,
      [&](const Notification&) { ++seen; });
  CTTelephonyNetworkInfo::radioAccessTechnologyChanged();
  NSNotificationCenter::defaultCenter().removeObserver(token);
  CTTelephonyNetworkInfo::radioAccessTechnologyChanged();
  EXPECT_EQ(seen, 1);
}

}  // namespace
