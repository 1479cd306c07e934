// Processor, memory and disk queries of the running machine, and the processor table.
#include "account/DeviceFixture.h"
#include "shell/DeviceInfo/UIDevice-Hardware.h"

namespace {

using devicetest::DeviceTest;

class UIDeviceHardwareTest : public DeviceTest {};

TEST_F(UIDeviceHardwareTest, ProcessorTableByMachineIdentifier) {
  struct Case {
    const char* machine;
    const char* type;
    const char* frequency;
  };
  const Case cases[] = {
      {"iPhone1,2", "ARM11", "412MHz"},
      {"iPhone2,1", "ARM Cortex A8", "600MHz"},
      {"iPhone3,1", "Apple A4", "1GMHz"},
      {"iPhone4,1", "Apple A5 Double Core", "800MHz"},
      {"iPod4,1", "Apple A4", "800MHz"},
      {"iPhone1,1", "Unknown CPU type", "Unknown CPU frequency"},
      {"iPod2,1", "Unknown CPU type", "Unknown CPU frequency"},
      {"iPhone5,2", "Unknown CPU type", "Unknown CPU frequency"},
  };
  for (const auto& c : cases) {
    profile(std::string(R"({"machine": ")") + c.machine + "\"}");
    EXPECT_EQ(UIDeviceHardware::cpuType(), c.type) << c.machine;
    EXPECT_EQ(UIDeviceHardware::cpuFrequency(), c.frequency) << c.machine;
  }
  // The model queries are the login service's.
  EXPECT_EQ(UIDeviceHardware::platformString(), "iPhone 5");
}

TEST_F(UIDeviceHardwareTest, FiguresOfThisMachineAreConsistent) {
  uint64_t cpus = UIDeviceHardware::cpuCount();
  ASSERT_GE(cpus, 1u);
  auto usage = UIDeviceHardware::cpuUsage();
  EXPECT_LE(usage.size(), cpus);
  for (float u : usage) {
    EXPECT_GE(u, 0.0f);
    EXPECT_LE(u, 100.0f);
  }
  EXPECT_GT(UIDeviceHardware::totalMemoryBytes(), 0u);
  EXPECT_GT(UIDeviceHardware::totalDiskSpaceBytes(), 0);
  EXPECT_GE(UIDeviceHardware::freeDiskSpaceBytes(), 0);
  EXPECT_LE(UIDeviceHardware::freeDiskSpaceBytes(), UIDeviceHardware::totalDiskSpaceBytes());
  EXPECT_EQ(UIDeviceHardware::getSysInfo(9999), 0u);  // unknown code
}

}  // namespace
