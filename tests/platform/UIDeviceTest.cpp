// The device's texts and vendor identifier from the profile, and the sysctl stand-ins with their
// calling conventions.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "DeviceProfileTestSupport.h"
#include "platform/UIDevice.h"

using namespace platform;

namespace {

// Sets profile values and reads them back through UIDevice and the two sysctl calls. The sysctl
// test follows the order a caller uses: ask for the size with a null buffer, then pass a buffer of
// that size.
class UIDeviceTest : public DeviceProfileFixture {};

TEST_F(UIDeviceTest, DeviceTextsAndVendorIdentifier) {
  profile(R"({"systemVersion": "6.1.3", "machine": "iPad4,3"})");
  UIDevice& d = UIDevice::currentDevice();
  EXPECT_EQ(d.systemName(), "iOS");
  EXPECT_EQ(d.systemVersion(), "6.1.3");
  EXPECT_EQ(d.identifierForVendor(), "6F1C2A4E-8B3D-4C5E-9F70-1A2B3C4D5E6F");
  // An explicit null takes the identifier away; leaving the key out, as above, does not.
  profile(R"({"identifierForVendor": null})");
  EXPECT_EQ(d.identifierForVendor(), std::nullopt);
}

TEST_F(UIDeviceTest, SysctlByNameAsksSizeThenValue) {
  profile(R"({"machine": "iPhone7,1"})");
  size_t size = 0;
  ASSERT_EQ(sysctlbyname("hw.machine", nullptr, &size, nullptr, 0), 0);
  // The nine characters of "iPhone7,1" and the zero byte make 10.
  EXPECT_EQ(size, 10u);  // with the zero byte
  std::string buf(size, 'x');
  ASSERT_EQ(sysctlbyname("hw.machine", buf.data(), &size, nullptr, 0), 0);
  EXPECT_STREQ(buf.c_str(), "iPhone7,1");
  char small[4];
  // Size is input as well as output: 4 bytes cannot hold the 10 needed, so the call fails.
  size = sizeof small;
  EXPECT_EQ(sysctlbyname("hw.machine", small, &size, nullptr, 0), -1);
  EXPECT_EQ(errno, ENOMEM);
  EXPECT_EQ(sysctlbyname("hw.nothing", nullptr, &size, nullptr, 0), -1);
  EXPECT_EQ(errno, ENOENT);
  // Passing a new value is refused, as the name can only be read.
  EXPECT_EQ(sysctlbyname("hw.machine", nullptr, &size, "x", 1), -1);

  int32_t ncpu = 0, mem = 0;
  size = sizeof ncpu;
  int mib[2] = {CTL_HW, HW_NCPU};
  ASSERT_EQ(sysctl(mib, 2, &ncpu, &size, nullptr, 0), 0);
  EXPECT_GE(ncpu, 1);
  mib[1] = HW_PHYSMEM;
  size = sizeof mem;
  ASSERT_EQ(sysctl(mib, 2, &mem, &size, nullptr, 0), 0);
  EXPECT_GT(mem, 0);  // clamped, never wrapped negative
  int64_t memsize = 0;
  size = sizeof memsize;
  ASSERT_EQ(sysctlbyname("hw.memsize", &memsize, &size, nullptr, 0), 0);
  // The 64-bit size is not cut down to fit, so it is at least the 32-bit one.
  EXPECT_GE(memsize, mem);
}

}  // namespace
