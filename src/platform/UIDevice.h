// The device as the profile describes it: UIDevice, and the sysctl queries native code makes
// ("hw.machine", "hw.model" from the profile; processor count and memory from this machine).
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace platform {

class UIDevice {
 public:
  static UIDevice& currentDevice();
  std::string systemName() const;     // profile "systemName"
  std::string systemVersion() const;  // profile "systemVersion"
  std::string model() const;          // profile "model"
  std::string name() const;           // profile "name", else the model
  // UUIDString of identifierForVendor; empty optional when the profile has none (null or "").
  std::optional<std::string> identifierForVendor() const;
};

// sysctl top level and hardware codes.
inline constexpr int CTL_HW = 6;
inline constexpr int HW_MACHINE = 1;
inline constexpr int HW_MODEL = 2;
inline constexpr int HW_NCPU = 3;
inline constexpr int HW_PHYSMEM = 5;
inline constexpr int HW_USERMEM = 6;
inline constexpr int HW_PAGESIZE = 7;
inline constexpr int HW_MEMSIZE = 24;

// Reads a parameter by name: "hw.machine" and "hw.model" (text with its zero byte, from profile
// "machine" and "hardwareModel"), "hw.ncpu", "hw.physmem", "hw.usermem", "hw.pagesize" (32-bit)
// and "hw.memsize" (64-bit). With oldp null, *oldlenp receives the size needed. Returns 0, or -1
// with errno ENOENT (unknown name), ENOMEM (buffer too small), EINVAL or EPERM (writes).
int sysctlbyname(const char* name, void* oldp, size_t* oldlenp, const void* newp, size_t newlen);
// The same by code: {CTL_HW, HW_...}. Numbers fit the buffer given: a 4-byte buffer receives a
// 32-bit value (memory clamped to INT32_MAX, as a 32-bit field cannot hold more), 8 bytes 64-bit.
int sysctl(const int* name, unsigned namelen, void* oldp, size_t* oldlenp, const void* newp,
           size_t newlen);

}  // namespace platform
