// The model table through the device's own "hw.machine" and main screen.
#include "account/DeviceFixture.h"
#include "account/UIDevice-LoginHardware.h"

namespace {

using devicetest::DeviceTest;

// Feeds a made-up machine name and screen width into the device profile, then reads the model back
// through the static UIDeviceLoginHardware calls. The first test follows a name to its type number
// and display string, the others pass numbers or parameter names straight in. The profile is the
// only state they share, and device() has to run before a call that reads the current device.
class UIDeviceLoginHardwareTest : public DeviceTest {
 protected:
  // The machine name is pasted into the JSON unescaped, so it must hold no quote or backslash; a
  // width of 414 is written as 414.000000, still a valid JSON number.
  void device(const std::string& machine, double width) {
    profile(R"({"machine": ")" + machine + R"(", "screen": {"width": )" + std::to_string(width) +
            "}}");
  }
};

TEST_F(UIDeviceLoginHardwareTest, ModelTableInOrder) {
  struct Case {
    const char* machine;
    double width;
    int64_t type;
    const char* name;
  };
  // Width decides the simulator rows: x86_64 gives 2 at 375 but 3 at 768.
  const Case cases[] = {
      {"iPhone7,1", 414, 13, "iPhone 6Plus"},
      {"iPhone7,2", 375, 12, "iPhone 6"},
      {"iPhone8,1", 375, 28, "Unknown iPhone"},
      {"iPhone1,1", 320, 5, "iPhone 1G"},
      {"iPhone6,2", 320, 11, "iPhone 5S"},
      {"iPad4,3", 768, 30, "Unknown iPad"},  // none of the iPad 4 rows
      {"iPad4,1", 768, 23, "iPad Ari"},
      {"iPad4,2", 768, 23, "iPad Ari"},
      {"iPad4,10", 768, 23, "iPad Ari"},  // prefix "iPad4,1"
      {"iPad11,1", 768, 19, "iPad 1G"},   // prefix "iPad1"
      {"iPad3,6", 768, 22, "iPad 4G"},
      {"iPod5,1", 320, 18, "Unknown iOS device"},
      {"iPod7,1", 320, 29, "Unknown iPod"},
      {"AppleTV3,2", 1920, 26, "Apple TV 3G"},
      {"AppleTV5,3", 1920, 31, "Unknown Apple TV"},
      {"iFPGA", 320, 32, "iFPGA"},
      {"x86_64", 375, 2, "iPhone Simulator"},
      {"x86_64", 768, 3, "iPad Simulator"},
      {"i386", 375, 2, "iPhone Simulator"},
      {"i386", 1024, 3, "iPad Simulator"},
      {"iphone7,1", 375, 0, "Unknown iOS device"},  // tests are case-sensitive
      {"", 375, 0, "Unknown iOS device"},
      {"Nexus 5", 375, 0, "Unknown iOS device"},
  };
  for (const auto& c : cases) {
    device(c.machine, c.width);
    EXPECT_EQ(UIDeviceLoginHardware::platform(), c.machine);
    EXPECT_EQ(UIDeviceLoginHardware::platformType(), c.type) << c.machine << " @" << c.width;
    EXPECT_EQ(UIDeviceLoginHardware::platformString(), c.name) << c.machine;
  }
}

TEST_F(UIDeviceLoginHardwareTest, BluetoothByModelNumber) {
  // Runs one step past both ends of the numbers 0 to 32; 18 is the gap between the two upper
  // ranges, which is why iPod5,1 below has no Bluetooth.
  for (int64_t type = -1; type <= 33; ++type) {
    bool expected =
        (type >= 6 && type <= 10) || type == 16 || type == 17 || (type >= 19 && type <= 22);
    EXPECT_EQ(UIDeviceLoginHardware::bluetoothCheckFor(type), expected) << type;
  }
  device("iPod5,1", 320);
  EXPECT_FALSE(UIDeviceLoginHardware::bluetoothCheck());
  device("iPad2,1", 768);
  EXPECT_TRUE(UIDeviceLoginHardware::bluetoothCheck());
}

TEST_F(UIDeviceLoginHardwareTest, NamesOutsideTheTableAreUnknown) {
  EXPECT_EQ(UIDeviceLoginHardware::platformStringFor(4), "Apple TV Simulator");
  EXPECT_EQ(UIDeviceLoginHardware::platformStringFor(27), "Apple TV 4G");
  EXPECT_EQ(UIDeviceLoginHardware::platformStringFor(-1), "Unknown iOS device");
  EXPECT_EQ(UIDeviceLoginHardware::platformStringFor(33), "Unknown iOS device");
}

TEST_F(UIDeviceLoginHardwareTest, UnknownParameterIsEmpty) {
  EXPECT_EQ(UIDeviceLoginHardware::getSysInfoByName("hw.nosuchthing"), "");
  EXPECT_EQ(UIDeviceLoginHardware::getSysInfoByName(""), "");
}

}  // namespace
