// Linux sources for the host figures: sysconf, /proc/meminfo, /proc/stat and statvfs.
#include "platform/HostInfo.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "platform/DeviceProfile.h"
#include "platform/Home.h"

namespace platform {

namespace {
// Gathers host figures from kernel text files, system calls and the device profile, querying
// afresh on each call. An unopenable file reads as empty text, in which the parsers find no
// entries, so they return an empty optional rather than zeros.
std::string readText(const char* path) {
  std::ifstream f(path);
  std::ostringstream ss;
  ss << f.rdbuf();
  return ss.str();
}
}  // namespace

uint64_t hostPageSize() {
  long p = sysconf(_SC_PAGESIZE);
  return p > 0 ? static_cast<uint64_t>(p) : 4096;
}

std::optional<VmStatistics> hostVmStatistics() {
  std::istringstream in(readText("/proc/meminfo"));
  std::string key;
  uint64_t kb = 0;
  std::string unit;
  VmStatistics vm;
  bool sawFree = false;
  uint64_t page = hostPageSize();
  // Stops at the first line that is not a name followed by a number. The getline consumes the
  // trailing "kB", which would otherwise be read as the next key.
  while (in >> key >> kb) {
    std::getline(in, unit);
    // The file counts in units of 1024 bytes: 8192 kB with 4096-byte pages gives 2048 pages.
    uint64_t pages = kb * 1024 / page;
    if (key == "MemFree:") {
      vm.freeCount = pages;
      sawFree = true;
    } else if (key == "Active:") {
      vm.activeCount = pages;
    } else if (key == "Inactive:") {
      vm.inactiveCount = pages;
    } else if (key == "Unevictable:") {
      vm.wireCount = pages;
    }
  }
  if (!sawFree) return std::nullopt;
  return vm;
}

std::optional<std::vector<CpuLoadInfo>> parseProcStat(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  std::vector<CpuLoadInfo> cpus;
  while (std::getline(in, line)) {
    // "cpuN user nice system idle ..." — the summary line "cpu " has no number.
    if (line.size() < 4 || line.compare(0, 3, "cpu") != 0 || line[3] < '0' || line[3] > '9') {
      continue;
    }
    std::istringstream fields(line);
    std::string name;
    CpuLoadInfo c;
    // The kernel writes nice before system, unlike the field order of CpuLoadInfo. One short line
    // discards the whole result.
    if (!(fields >> name >> c.user >> c.nice >> c.system >> c.idle)) return std::nullopt;
    cpus.push_back(c);
  }
  if (cpus.empty()) return std::nullopt;
  return cpus;
}

std::optional<std::vector<CpuLoadInfo>> hostProcessorLoadInfo() {
  return parseProcStat(readText("/proc/stat"));
}

std::optional<FileSystemStats> fileSystemStats(const std::string& devicePath) {
  std::string path = devicePath;
  const std::string var = "/private/var";
  // Matches whole path components only: "/private/var/mobile" maps to the home root, while
  // "/private/variable" is queried as given.
  if (path.compare(0, var.size(), var) == 0 &&
      (path.size() == var.size() || path[var.size()] == '/')) {
    path = Home::current().root().string();
  }
  struct statvfs st {};
  if (path.empty() || statvfs(path.c_str(), &st) != 0) return std::nullopt;
  // Block counts are in f_frsize units; f_bsize stands in only when that is zero.
  uint64_t block = st.f_frsize ? st.f_frsize : st.f_bsize;
  return FileSystemStats{block, st.f_blocks, st.f_bfree, st.f_bavail};
}

std::optional<std::string> interfaceIPv4Address(const std::string& name) {
  // The name becomes the last part of a dotted key, "en0" giving "interfaces.en0", so a name
  // containing a dot is refused.
  if (name.empty() || name.find('.') != std::string::npos) return std::nullopt;
  return DeviceProfile::current().optionalString("interfaces." + name);
}

std::vector<std::pair<std::string, std::string>> interfaceAddresses() {
  std::vector<std::pair<std::string, std::string>> out;
  const Value* ifs = DeviceProfile::current().at("interfaces");
  if (!ifs || !ifs->dictionary()) return out;
  for (const auto& [name, addr] : *ifs->dictionary()) {
    // Entries that are not strings, or are empty, are left out, so each returned pair has an
    // address.
    if (addr.string() && !addr.string()->empty()) out.emplace_back(name, *addr.string());
  }
  return out;
}

}  // namespace platform
