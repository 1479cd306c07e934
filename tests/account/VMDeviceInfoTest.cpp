// The device information record: its rules, the synchronous fetch and the gatherer.
#include "account/DeviceFixture.h"
#include "account/VMDeviceInfo.h"
#include "platform/Dispatch.h"
#include "platform/KeychainItemWrapper.h"

namespace {

using devicetest::DeviceTest;

// Feeds device profiles to VMDeviceInfo and checks the record it builds. loginDeviceInfo fills a
// record on the calling thread and returns it, while loginDeviceInfoWithHandler returns at once
// and delivers on the main queue, so its tests have to run the main loop. Both routes must agree
// on one device identity, which is kept in the keychain. The rules for network type and operators
// are also tried directly on new records.
class VMDeviceInfoTest : public DeviceTest {};

TEST_F(VMDeviceInfoTest, ResolutionInPixels) {
  struct Case {
    const char* screen;
    const char* resolution;
  };
  // Each side is multiplied by the scale and then cut to a whole number: 480.9 * 2 = 961.8 gives
  // 961, where cutting first would give 960. A product too large for a 32-bit int stops at
  // 2147483647.
  const Case cases[] = {
      {R"({"width": 320, "height": 568, "scale": 2})", "640*1136"},
      {R"({"width": 375, "height": 667, "scale": 2})", "750*1334"},
      {R"({"width": 414, "height": 736, "scale": 3})", "1242*2208"},
      {R"({"width": 320.4, "height": 480.9, "scale": 2})", "640*961"},  // truncated
      {R"({"width": 1e300, "height": 1, "scale": 10})", "2147483647*10"},
  };
  for (const auto& c : cases) {
    profile(std::string(R"({"screen": )") + c.screen + "}");
    EXPECT_EQ(VMDeviceInfo::loginDeviceInfo()->deviceResolution(), c.resolution) << c.screen;
  }
}

TEST_F(VMDeviceInfoTest, NetworkTypeByReachabilityAndRadio) {
  struct Case {
    const char* network;
    int64_t type;
  };
  // Reachability is judged first: "none" is 0 even with an LTE radio, and wifi is 1 whatever the
  // radio says. The radio counts on cellular alone, giving 2, 3 or 4, and one that is absent or
  // not recognised, such as NR here, gives 0.
  const Case cases[] = {
      {R"({"status": "none", "radio": "CTRadioAccessTechnologyLTE"})", 0},
      {R"({"status": "wifi", "radio": "CTRadioAccessTechnologyGPRS"})", 1},
      {R"({"status": "wifi", "radio": null})", 1},
      {R"({"status": "cellular", "radio": "CTRadioAccessTechnologyGPRS"})", 2},
      {R"({"status": "cellular", "radio": "CTRadioAccessTechnologyEdge"})", 2},
      {R"({"status": "cellular", "radio": "CTRadioAccessTechnologyCDMA1x"})", 2},
      {R"({"status": "cellular", "radio": "CTRadioAccessTechnologyWCDMA"})", 3},
      {R"({"status": "cellular", "radio": "CTRadioAccessTechnologyCDMAEVDORevB"})", 3},
      {R"({"status": "cellular", "radio": "CTRadioAccessTechnologyeHRPD"})", 3},
      {R"({"status": "cellular", "radio": "CTRadioAccessTechnologyLTE"})", 4},
      {R"({"status": "cellular", "radio": "CTRadioAccessTechnologyNR"})", 0},
      {R"({"status": "cellular", "radio": null})", 0},
  };
  for (const auto& c : cases) {
    profile(std::string(R"({"network": )") + c.network + "}");
    EXPECT_EQ(VMDeviceInfo().fetchNetWokType(), c.type) << c.network;
  }
}

TEST_F(VMDeviceInfoTest, UnreachableProbeHostIsNoNetwork) {
  // Wifi would give 1; the host named in this setting being unreachable brings it down to 0.
  platform::Settings::shared().set("login.probeHost", "probe.example");
  profile(R"({"network": {"status": "wifi", "unreachableHosts": ["probe.example"]}})");
  EXPECT_EQ(VMDeviceInfo().fetchNetWokType(), 0);
}

TEST_F(VMDeviceInfoTest, NetworkOperators) {
  // The two codes are joined as text, 460 and 01 to 46001. A missing half is written as "(null)",
  // so without a carrier the result is "(null)(null)" and not empty.
  profile(R"({"carrier": {"mcc": "460", "mnc": "01"}})");
  EXPECT_EQ(VMDeviceInfo().fetchNetworkOperators(), "46001");
  profile(R"({"carrier": {"mcc": "460", "mnc": null}})");
  EXPECT_EQ(VMDeviceInfo().fetchNetworkOperators(), "460(null)");
  profile(R"({"carrier": null})");
  EXPECT_EQ(VMDeviceInfo::loginDeviceInfo()->networkOperators(), "(null)(null)");
}

TEST_F(VMDeviceInfoTest, SynchronousFetchOnTheMainThreadIsCompleteWithoutTheMainQueue) {
  profile(R"({"machine": "iPhone6,1", "systemVersion": "9.2", "systemName": "iOS",
              "screen": {"width": 320, "height": 568, "scale": 2},
              "network": {"status": "cellular", "radio": "CTRadioAccessTechnologyHSDPA"},
              "carrier": {"mcc": "460", "mnc": "00"}})");
  bool queuedRan = false;
  // This block acts as a witness: it would run if the fetch turned the main queue. A fetch that
  // waited for that queue while on the main thread would block itself.
  platform::dispatchMainAsync([&] { queuedRan = true; });
  // The checks prove the point only when the fetch is called from the main thread.
  ASSERT_TRUE(platform::RunLoop::main().isMainThread());
  auto info = VMDeviceInfo::loginDeviceInfo();
  EXPECT_FALSE(queuedRan);
  EXPECT_EQ(info->deviceName(), "iPhone 5S");
  EXPECT_EQ(info->deviceUUID(), "5d0c7a129b3e4f618a2dc47e19b0f365");
  EXPECT_EQ(info->systermVersion(), "9.2");
  EXPECT_EQ(info->systermName(), "iOS");
  EXPECT_EQ(info->deviceResolution(), "640*1136");
  EXPECT_EQ(info->netWorkType(), 3);
  EXPECT_EQ(info->networkOperators(), "46000");
}

TEST_F(VMDeviceInfoTest, SynchronousFetchTurnsAbsentTextsIntoEmptyOnes) {
  // An explicit null stands for a value the device does not give. The fetched record turns it into
  // empty text, so its readers need not tell absent from empty.
  profile(R"({"identifierForVendor": null, "systemVersion": null, "systemName": null})");
  auto info = VMDeviceInfo::loginDeviceInfo();
  EXPECT_EQ(info->deviceUUID(), "");
  EXPECT_EQ(info->systermVersion(), "");
  EXPECT_EQ(info->systermName(), "");
  EXPECT_EQ(VMDeviceInfo().deviceUUID(), std::nullopt);  // a new record holds absent texts
}

TEST_F(VMDeviceInfoTest, GathererDeliversOneCompleteRecordOnTheMainQueue) {
  std::vector<std::shared_ptr<VMDeviceInfo>> got;
  bool onMain = false;
  // The handler writes to local variables by reference, so the test has to stay alive until it has
  // run.
  VMDeviceInfo::loginDeviceInfoWithHandler([&](std::shared_ptr<VMDeviceInfo> info) {
    onMain = platform::RunLoop::main().isMainThread();
    got.push_back(std::move(info));
  });
  EXPECT_TRUE(got.empty());  // returns at once
  // Delivery waits for the main loop to turn; without this call the handler would not run.
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return !got.empty(); }, 600));
  EXPECT_TRUE(onMain);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0]->deviceUUID(), "5d0c7a129b3e4f618a2dc47e19b0f365");
  // This test sets no profile, so the values come from the fixture's default device.
  EXPECT_EQ(got[0]->deviceResolution(), "750*1334");
  EXPECT_EQ(got[0]->netWorkType(), 1);
  VMDeviceInfo::loginDeviceInfoWithHandler(nullptr);  // gathers nothing, does not fail
}

TEST_F(VMDeviceInfoTest, FirstUsesOnTwoThreadsAtOnceAgreeOnOneIdentity) {
  std::shared_ptr<VMDeviceInfo> gathered;
  VMDeviceInfo::loginDeviceInfoWithHandler(
      [&](std::shared_ptr<VMDeviceInfo> info) { gathered = std::move(info); });
  // The gatherer may still be at work when this fetch starts, so both can find no stored identity
  // and try to create one. They must still end up with the same text.
  auto fetched = VMDeviceInfo::loginDeviceInfo();
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return gathered != nullptr; }, 600));
  EXPECT_EQ(gathered->deviceUUID(), fetched->deviceUUID());
  // Reads the keychain item itself, to show that the identity left there is the vendor's and not
  // one made up by either thread.
  EXPECT_EQ(
      platform::KeychainItemWrapper("com.UserUUID", "IRMKeychainStarIRMServiceName").secretText(),
      devicetest::kVendorId);
}

TEST_F(VMDeviceInfoTest, DescriptionWritesAbsentTextsAsNull) {
  // A new record is used because its texts are absent and print as "(null)"; one from
  // loginDeviceInfo would hold empty texts for missing values.
  VMDeviceInfo info;
  info.setDeviceName("iPhone 6");
  info.setNetWorkType(4);
  EXPECT_EQ(info.description(),
            "设备名称:iPhone 6,设备唯一标示:(null),屏幕分辩率:(null),系统名称:(null),"
            "系统版本:(null),网络类型:4,网络供应商:(null)");
}

}  // namespace
