// Processor, memory and disk queries about the running device. The model queries
// (getSysInfoByName, platform, platformType, platformString, bluetoothCheck) are the login
// service's; this class inherits them and adds no second implementation.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "account/UIDevice-LoginHardware.h"

class UIDeviceHardware : public UIDeviceLoginHardware {
 public:
  // The hardware query {CTL_HW, code} read as a signed 32-bit value and sign-extended; 0 when
  // the query fails.
  static uint64_t getSysInfo(uint32_t code);
  static uint64_t cpuCount();
  static uint64_t totalMemoryBytes();
  // Free pages times the page size; 0 (after a log line) when the statistics cannot be read.
  static uint64_t freeMemoryBytes();
  // Of the file system that holds the application's data; 0 when the query fails.
  static int64_t freeDiskSpaceBytes();
  static int64_t totalDiskSpaceBytes();
  // Busy share in percent per processor, averaged since start; empty when unreadable.
  static std::vector<float> cpuUsage();
  static std::string cpuType();
  static std::string cpuFrequency();

  static std::string cpuTypeFor(std::string_view machine);
  static std::string cpuFrequencyFor(std::string_view machine);
};
