// The device model extension of the login service: the machine identifier ("hw.machine"), the
// ordered table that turns it into a model number and name, and the bluetooth flag. The one
// implementation of these queries; the shell's hardware queries build on it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class UIDeviceLoginHardware {
 public:
  // Text value of a system parameter; "" when the query fails or the value is empty.
  static std::string getSysInfoByName(const std::string& name);
  // The machine identifier of the current device.
  static std::string platform();
  // Model number (0..32) of the current device.
  static int64_t platformType();
  static std::string platformString();
  static bool bluetoothCheck();

  // The table itself, free of the device: simulator identifiers pick phone or pad by the main
  // screen's width in points.
  static int64_t platformTypeFor(std::string_view machine, double screenWidthPoints);
  static std::string platformStringFor(int64_t type);
  static bool bluetoothCheckFor(int64_t type);
};
