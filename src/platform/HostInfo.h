// Processor, memory, disk and interface figures of the host, in place of the Mach host queries,
// statfs of "/private/var" and getifaddrs on the device. Read from this machine (/proc, statfs
// of the home directory); interface addresses come from the device profile.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// host_page_size.
uint64_t hostPageSize();
// host_statistics(HOST_VM_INFO): page counts from /proc/meminfo. Empty when unreadable.
struct VmStatistics {
  uint64_t freeCount = 0;
  uint64_t activeCount = 0;
  uint64_t inactiveCount = 0;
  uint64_t wireCount = 0;
};
std::optional<VmStatistics> hostVmStatistics();

// host_processor_info(PROCESSOR_CPU_LOAD_INFO): ticks per processor since boot, from the
// "cpuN" lines of /proc/stat. Empty when unreadable.
struct CpuLoadInfo {
  uint64_t user = 0, system = 0, idle = 0, nice = 0;
};
std::optional<std::vector<CpuLoadInfo>> hostProcessorLoadInfo();
// Parses /proc/stat text (exposed for tests).
std::optional<std::vector<CpuLoadInfo>> parseProcStat(const std::string& text);

// statfs. The device path "/private/var" (and anything under it) is the home directory's file
// system here; other paths are taken as they are. Empty when the query fails.
struct FileSystemStats {
  uint64_t blockSize = 0;
  uint64_t totalBlocks = 0;
  uint64_t freeBlocks = 0;       // all free blocks
  uint64_t availableBlocks = 0;  // free to unprivileged users
};
std::optional<FileSystemStats> fileSystemStats(const std::string& devicePath);

// IPv4 address of an interface ("en0" Wi-Fi, "en1", "pdp_ip0" cellular) from the profile's
// "interfaces" object; empty when the profile lists none for it.
std::optional<std::string> interfaceIPv4Address(const std::string& name);
// Every (interface, address) pair of the profile, in name order.
std::vector<std::pair<std::string, std::string>> interfaceAddresses();

}  // namespace platform
