// Identity texts come from the profile (they describe the simulated device); processor and
// memory counts from this machine, since native code sizes work by them.
#include "platform/UIDevice.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <variant>

#include "platform/DeviceProfile.h"
#include "platform/HostInfo.h"

namespace platform {

// Each getter looks its text up in the current profile at the time of the call, so the shared
// object holds no state. Hardware queries pass through a chain: sysctlbyname turns a name into a
// code, sysctl refuses writes and unknown codes, hardwareParam produces a text or a 64-bit number,
// and copyOut fits that to the caller's buffer. A failing step returns -1 with errno set.
UIDevice& UIDevice::currentDevice() {
  static UIDevice device;
  return device;
}

std::string UIDevice::systemName() const {
  return DeviceProfile::current().string("systemName");
}
std::string UIDevice::systemVersion() const {
  return DeviceProfile::current().string("systemVersion");
}
std::string UIDevice::model() const {
  return DeviceProfile::current().string("model");
}
std::string UIDevice::name() const {
  return DeviceProfile::current().optionalString("name").value_or(model());
}
std::optional<std::string> UIDevice::identifierForVendor() const {
  return DeviceProfile::current().optionalString("identifierForVendor");
}

namespace {

// A parameter's value: text (returned with its zero byte) or a number.
using Param = std::variant<std::string, int64_t>;

uint64_t physicalMemory() {
  long pages = sysconf(_SC_PHYS_PAGES);
  // sysconf reports failure as -1, which the cast would turn into a huge unsigned count, so the
  // sign is tested first.
  return pages > 0 ? static_cast<uint64_t>(pages) * hostPageSize() : 0;
}

// Memory user processes can have: what the kernel calls available.
uint64_t userMemory() {
  auto vm = hostVmStatistics();
  // The counts are in pages. Without statistics the estimate falls back to the total memory.
  return vm ? (vm->freeCount + vm->inactiveCount) * hostPageSize() : physicalMemory();
}

std::optional<Param> hardwareParam(int code) {
  auto& p = DeviceProfile::current();
  switch (code) {
    case HW_MACHINE:
      return p.string("machine");
    case HW_MODEL:
      return p.string("hardwareModel");
    case HW_NCPU: {
      long n = sysconf(_SC_NPROCESSORS_ONLN);
      // A failed query still yields one processor, so callers never see zero or a negative count.
      return int64_t{n > 0 ? n : 1};
    }
    case HW_PHYSMEM:
    case HW_MEMSIZE:
      return static_cast<int64_t>(physicalMemory());
    case HW_USERMEM:
      return static_cast<int64_t>(userMemory());
    case HW_PAGESIZE:
      return static_cast<int64_t>(hostPageSize());
  }
  return std::nullopt;
}

// On success *oldlenp becomes the number of bytes written, or needed when oldp is null. On ENOMEM
// it keeps the caller's value.
int copyOut(const Param& value, bool wide, void* oldp, size_t* oldlenp) {
  if (!oldlenp) {
    errno = EINVAL;
    return -1;
  }
  if (const auto* text = std::get_if<std::string>(&value)) {
    size_t need = text->size() + 1;
    if (!oldp) {
      *oldlenp = need;
      return 0;
    }
    if (*oldlenp < need) {
      errno = ENOMEM;
      return -1;
    }
    std::memcpy(oldp, text->c_str(), need);
    *oldlenp = need;
    return 0;
  }
  int64_t n = std::get<int64_t>(value);
  // Used only to answer a size query: with oldp null this is 8 for a wide parameter and 4 for the
  // others.
  size_t size = (wide || (oldp && *oldlenp >= 8)) ? 8 : 4;
  if (!oldp) {
    *oldlenp = size;
    return 0;
  }
  if (*oldlenp < 4) {
    errno = ENOMEM;
    return -1;
  }
  // From here the buffer length decides, not `wide`: 5 to 7 bytes receive the 4-byte form.
  if (*oldlenp >= 8) {
    std::memcpy(oldp, &n, 8);
    *oldlenp = 8;
  } else {
    // 8 GiB (8589934592) becomes 2147483647 here; a bare cast would keep the low 32 bits, which
    // are 0.
    auto narrow = static_cast<int32_t>(std::min<int64_t>(n, std::numeric_limits<int32_t>::max()));
    std::memcpy(oldp, &narrow, 4);
    *oldlenp = 4;
  }
  return 0;
}

}  // namespace

int sysctl(const int* name, unsigned namelen, void* oldp, size_t* oldlenp, const void* newp,
           size_t newlen) {
  if (newp || newlen) {
    errno = EPERM;
    return -1;
  }
  // The length is checked before the elements, so name[0] and name[1] are read only from a
  // two-part name.
  if (!name || namelen != 2 || name[0] != CTL_HW) {
    errno = ENOENT;
    return -1;
  }
  auto value = hardwareParam(name[1]);
  if (!value) {
    errno = ENOENT;
    return -1;
  }
  return copyOut(*value, name[1] == HW_MEMSIZE, oldp, oldlenp);
}

int sysctlbyname(const char* name, void* oldp, size_t* oldlenp, const void* newp, size_t newlen) {
  static const struct {
    const char* name;
    int code;
  } kNames[] = {{"hw.machine", HW_MACHINE}, {"hw.model", HW_MODEL},
                {"hw.ncpu", HW_NCPU},       {"hw.physmem", HW_PHYSMEM},
                {"hw.usermem", HW_USERMEM}, {"hw.pagesize", HW_PAGESIZE},
                {"hw.memsize", HW_MEMSIZE}};
  if (!name) {
    errno = EINVAL;
    return -1;
  }
  for (const auto& n : kNames) {
    if (std::strcmp(n.name, name) == 0) {
      int mib[2] = {CTL_HW, n.code};
      return sysctl(mib, 2, oldp, oldlenp, newp, newlen);
    }
  }
  errno = ENOENT;
  return -1;
}

}  // namespace platform
