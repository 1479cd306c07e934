// Device, telephony, reachability and host figures: profile values pass through unchanged,
// absent ones stay absent, and the sysctl/statfs stand-ins follow their calling conventions.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>

#include "platform/CTTelephonyNetworkInfo.h"
#include "platform/DeviceProfile.h"
#include "platform/Home.h"
#include "platform/HostInfo.h"
#include "platform/Json.h"
#include "platform/NSNotificationCenter.h"
#include "platform/Reachability.h"
#include "platform/SearchPaths.h"
#include "platform/UIDevice.h"
#include "support/TestSupport.h"

using namespace platform;

namespace {

// The device profile is shared by the whole process, so it is reset on both sides of each test;
// otherwise merged values would show up in the next one.
class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override { DeviceProfile::current().reset(); }
  void TearDown() override { DeviceProfile::current().reset(); }
  // The parse result is dereferenced unchecked, so json must be well formed. Values are merged
  // over the current profile, not put in place of it, so several calls in one test add up.
  static void profile(const char* json) { DeviceProfile::current().merge(*parseJson(json)); }
};

TEST_F(DeviceTest, DeviceTextsAndVendorIdentifier) {
  profile(R"({"systemVersion": "6.1.3", "machine": "iPad4,3"})");
  UIDevice& d = UIDevice::currentDevice();
  EXPECT_EQ(d.systemName(), "iOS");
  EXPECT_EQ(d.systemVersion(), "6.1.3");
  EXPECT_EQ(d.identifierForVendor(), "6F1C2A4E-8B3D-4C5E-9F70-1A2B3C4D5E6F");
  // An explicit null takes the default identifier away; leaving the key out, as the first profile
  // does, keeps it.
  profile(R"({"identifierForVendor": null})");
  EXPECT_EQ(d.identifierForVendor(), std::nullopt);
}

TEST_F(DeviceTest, SysctlByNameAsksSizeThenValue) {
  profile(R"({"machine": "iPhone7,1"})");
  size_t size = 0;
  // A null buffer asks just for the size, which the caller then uses to allocate.
  ASSERT_EQ(sysctlbyname("hw.machine", nullptr, &size, nullptr, 0), 0);
  // "iPhone7,1" has nine characters, and the terminating zero makes ten.
  EXPECT_EQ(size, 10u);  // with the zero byte
  std::string buf(size, 'x');
  ASSERT_EQ(sysctlbyname("hw.machine", buf.data(), &size, nullptr, 0), 0);
  EXPECT_STREQ(buf.c_str(), "iPhone7,1");
  char small[4];
  // The size is both input and output: it must hold the buffer's capacity before each call. Four
  // bytes cannot take the ten needed, hence ENOMEM.
  size = sizeof small;
  EXPECT_EQ(sysctlbyname("hw.machine", small, &size, nullptr, 0), -1);
  EXPECT_EQ(errno, ENOMEM);
  EXPECT_EQ(sysctlbyname("hw.nothing", nullptr, &size, nullptr, 0), -1);
  EXPECT_EQ(errno, ENOENT);
  // Passing a new value is an attempt to write, which is refused even for a known name.
  EXPECT_EQ(sysctlbyname("hw.machine", nullptr, &size, "x", 1), -1);

  int32_t ncpu = 0, mem = 0;
  size = sizeof ncpu;
  int mib[2] = {CTL_HW, HW_NCPU};
  ASSERT_EQ(sysctl(mib, 2, &ncpu, &size, nullptr, 0), 0);
  EXPECT_GE(ncpu, 1);
  // This figure is read into 32 bits, while hw.memsize below is read into 64. A host with more
  // memory than an int32_t can express therefore shows a larger memsize, and the two are compared
  // with "at least", not "equal".
  mib[1] = HW_PHYSMEM;
  size = sizeof mem;
  ASSERT_EQ(sysctl(mib, 2, &mem, &size, nullptr, 0), 0);
  EXPECT_GT(mem, 0);  // clamped, never wrapped negative
  int64_t memsize = 0;
  size = sizeof memsize;
  ASSERT_EQ(sysctlbyname("hw.memsize", &memsize, &size, nullptr, 0), 0);
  EXPECT_GE(memsize, mem);
}

TEST_F(DeviceTest, TelephonyAbsentValuesStayAbsent) {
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

TEST_F(DeviceTest, ReachabilityFromProfile) {
  struct Case {
    const char* json;
    const char* host;
    NetworkStatus status;
  } cases[] = {
      {R"({"network": {"status": "wifi"}})", "example.com", ReachableViaWiFi},
      {R"({"network": {"status": "cellular"}})", "example.com", ReachableViaWWAN},
      {R"({"network": {"status": "none"}})", "example.com", NotReachable},
      {R"({"network": {"status": "wifi", "unreachableHosts": ["probe.test"]}})", "probe.test",
       NotReachable},
  };
  for (const Case& c : cases) {
    // The cases share one profile, with no reset between them. The last one states "wifi" again,
    // so its NotReachable comes from the host list and not from the "none" merged just before.
    profile(c.json);
    EXPECT_EQ(Reachability::reachabilityWithHostName(c.host)->currentReachabilityStatus(), c.status)
        << c.json;
  }
}

TEST_F(DeviceTest, HostFigures) {
  // Only the numbered cpu lines count: the "cpu" total and "intr" are skipped, leaving two
  // entries. Four figures are enough, as cpu1 shows, and cpu0's further 5 and 6 do no harm.
  auto loads = parseProcStat("cpu  10 0 10 80 0\ncpu0 1 2 3 4 5 6\ncpu1 10 20 30 40\nintr 5\n");
  ASSERT_TRUE(loads);
  ASSERT_EQ(loads->size(), 2u);
  EXPECT_EQ((*loads)[0].user, 1u);
  EXPECT_EQ((*loads)[0].nice, 2u);
  EXPECT_EQ((*loads)[0].system, 3u);
  EXPECT_EQ((*loads)[0].idle, 4u);
  // A figure that is not a number, or text without a processor line, gives no result instead of an
  // empty list.
  EXPECT_FALSE(parseProcStat("cpu0 x\n"));
  EXPECT_FALSE(parseProcStat(""));
  ASSERT_TRUE(hostProcessorLoadInfo());
  ASSERT_TRUE(hostVmStatistics());
  EXPECT_GT(hostVmStatistics()->freeCount, 0u);

  testsupport::TempDir home;
  // The root must be set first, as the document search path below is expected to lie inside this
  // home.
  ASSERT_TRUE(Home::current().setRoot(home.path()));
  auto fs = fileSystemStats("/private/var");
  ASSERT_TRUE(fs);
  EXPECT_GT(fs->blockSize * fs->totalBlocks, 0u);
  // Free blocks include those reserved for the superuser, available ones do not, so the first
  // can't be smaller.
  EXPECT_GE(fs->freeBlocks, fs->availableBlocks);
  EXPECT_FALSE(fileSystemStats("/no/such/dir"));
  EXPECT_EQ(NSSearchPathForDirectoriesInDomains(NSDocumentDirectory, NSUserDomainMask, true),
            std::vector<std::string>{Home::current().documents().string()});

  EXPECT_EQ(interfaceIPv4Address("en0"), "192.168.1.23");
  EXPECT_EQ(interfaceIPv4Address("en1"), std::nullopt);
  // The merge adds en1 beside the default en0, which makes two addresses.
  profile(R"({"interfaces": {"en1": "10.0.0.2"}})");
  EXPECT_EQ(interfaceAddresses().size(), 2u);
}

}  // namespace
