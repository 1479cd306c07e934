// The device path "/private/var" is kept so the platform can map it to the home directory.
#include "shell/DeviceInfo/UIDevice-Hardware.h"

#include "platform/HostInfo.h"
#include "platform/Log.h"
#include "platform/UIDevice.h"

namespace {

struct CpuRow {
  bool exact;
  std::string_view machine;
  const char* type;
  const char* frequency;
};

// Rows are tried from the top and the first match wins. The exact row takes "iPhone1,2" alone, so
// "iPhone1,1" stays unknown, while a prefix row such as "iPhone3" takes "iPhone3,1" and
// "iPhone3,3" alike.
const CpuRow kCpuRows[] = {
    {true, "iPhone1,2", "ARM11", "412MHz"},  {false, "iPhone2", "ARM Cortex A8", "600MHz"},
    {false, "iPhone3", "Apple A4", "1GMHz"}, {false, "iPhone4", "Apple A5 Double Core", "800MHz"},
    {false, "iPod4", "Apple A4", "800MHz"},
};

// The returned pointer refers to the static table, so it stays valid and must not be freed; null
// means no row matched, and both callers turn that into their "Unknown" text.
const CpuRow* cpuRowFor(std::string_view machine) {
  for (const auto& row : kCpuRows) {
    if (row.exact ? machine == row.machine : machine.starts_with(row.machine)) return &row;
  }
  return nullptr;
}

const char kDataVolume[] = "/private/var";

}  // namespace

uint64_t UIDeviceHardware::getSysInfo(uint32_t code) {
  int mib[2] = {platform::CTL_HW, static_cast<int>(code)};
  int32_t value = 0;
  // Passed in as the room available in value, so the query cannot write more than four bytes.
  size_t size = sizeof value;
  if (platform::sysctl(mib, 2, &value, &size, nullptr, 0) != 0) return 0;
  return static_cast<uint64_t>(static_cast<int64_t>(value));
}

uint64_t UIDeviceHardware::cpuCount() {
  return getSysInfo(platform::HW_NCPU);
}

uint64_t UIDeviceHardware::totalMemoryBytes() {
  return getSysInfo(platform::HW_PHYSMEM);
}

uint64_t UIDeviceHardware::freeMemoryBytes() {
  uint64_t pageSize = platform::hostPageSize();
  auto stats = platform::hostVmStatistics();
  if (!stats) {
    NSLog("Failed to fetch vm statistics");
    return 0;
  }
  return stats->freeCount * pageSize;
}

int64_t UIDeviceHardware::freeDiskSpaceBytes() {
  auto fs = platform::fileSystemStats(kDataVolume);
  // Blocks times block size gives bytes: 1000 free blocks of 4096 bytes make 4,096,000.
  return fs ? static_cast<int64_t>(fs->blockSize * fs->freeBlocks) : 0;
}

int64_t UIDeviceHardware::totalDiskSpaceBytes() {
  auto fs = platform::fileSystemStats(kDataVolume);
  return fs ? static_cast<int64_t>(fs->blockSize * fs->totalBlocks) : 0;
}

std::vector<float> UIDeviceHardware::cpuUsage() {
  std::vector<float> usage;
  int mib[2] = {platform::CTL_HW, platform::HW_NCPU};
  int32_t n = 0;
  size_t size = sizeof n;
  // A failed or senseless processor count falls back to 1, so the first processor's load is still
  // reported.
  if (platform::sysctl(mib, 2, &n, &size, nullptr, 0) != 0 || n < 1) n = 1;
  auto load = platform::hostProcessorLoadInfo();
  if (!load) {
    NSLog("Error!");
    return usage;
  }
  // Bounded by both counts, since they come from separate queries; the result may hold fewer
  // entries than n.
  for (size_t i = 0; i < static_cast<size_t>(n) && i < load->size(); ++i) {
    const auto& cpu = (*load)[i];
    float busy = static_cast<float>(cpu.user + cpu.system + cpu.nice);
    // Busy and idle ticks together are the whole: user 20, system 10, nice 0 and idle 70 give 30 /
    // 100, reported as 30.0.
    float total = busy + static_cast<float>(cpu.idle);
    // A processor that has not ticked yet counts as idle rather than as 0/0.
    usage.push_back(total > 0 ? busy / total * 100.0f : 0.0f);
  }
  return usage;
}

std::string UIDeviceHardware::cpuType() {
  // Here platform() is the inherited model query; the namespace of the same name is still
  // reachable as platform:: because lookup before :: ignores functions.
  return cpuTypeFor(platform());
}

std::string UIDeviceHardware::cpuFrequency() {
  return cpuFrequencyFor(platform());
}

std::string UIDeviceHardware::cpuTypeFor(std::string_view machine) {
  const CpuRow* row = cpuRowFor(machine);
  return row ? row->type : "Unknown CPU type";
}

std::string UIDeviceHardware::cpuFrequencyFor(std::string_view machine) {
  const CpuRow* row = cpuRowFor(machine);
  return row ? row->frequency : "Unknown CPU frequency";
}
