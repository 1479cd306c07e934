// The model table is ordered: earlier prefix rows shadow later ones (iPad11,1 is an "iPad1").
#include "account/UIDevice-LoginHardware.h"

#include <array>
#include <initializer_list>
#include <vector>

#include "platform/UIDevice.h"
#include "platform/UIKit.h"

namespace {

// Turns the machine identifier read through sysctl into a model number, and that number into a
// display name or a bluetooth flag. The first matching row of kRules decides the number; the
// simulator test and the fallback 0 are reached only when no row matches. The same number is the
// index into kNames and the input to the bluetooth ranges, so renumbering a model means changing
// all three together.
struct Rule {
  enum Kind { Equals, Prefix } kind;
  std::initializer_list<std::string_view> texts;
  int64_t type;
};

// Rows 1 to 27 of the model table; the simulator and fallback rows follow in code.
const Rule kRules[] = {
    {Rule::Equals, {"iFPGA"}, 32},
    {Rule::Equals, {"iPhone1,1"}, 5},
    {Rule::Equals, {"iPhone1,2"}, 6},
    {Rule::Prefix, {"iPhone2"}, 7},
    {Rule::Prefix, {"iPhone3"}, 8},
    {Rule::Prefix, {"iPhone4"}, 9},
    {Rule::Prefix, {"iPhone5"}, 10},
    {Rule::Prefix, {"iPhone6"}, 11},
    {Rule::Equals, {"iPhone7,1"}, 13},
    {Rule::Equals, {"iPhone7,2"}, 12},
    {Rule::Prefix, {"iPod1"}, 14},
    {Rule::Prefix, {"iPod2"}, 15},
    {Rule::Prefix, {"iPod3"}, 16},
    {Rule::Prefix, {"iPod4"}, 17},
    {Rule::Prefix, {"iPod5"}, 18},
    {Rule::Prefix, {"iPad1"}, 19},
    {Rule::Prefix, {"iPad2"}, 20},
    {Rule::Prefix, {"iPad3,1", "iPad3,2", "iPad3,3"}, 21},
    {Rule::Prefix, {"iPad3,4", "iPad3,5", "iPad3,6"}, 22},
    {Rule::Prefix, {"iPad4,1", "iPad4,2"}, 23},
    {Rule::Prefix, {"iPad4,4", "iPad4,5"}, 24},
    {Rule::Prefix, {"AppleTV2"}, 25},
    {Rule::Prefix, {"AppleTV3"}, 26},
    {Rule::Prefix, {"iPhone"}, 28},
    {Rule::Prefix, {"iPod"}, 29},
    {Rule::Prefix, {"iPad"}, 30},
    {Rule::Prefix, {"AppleTV"}, 31},
};

bool matches(const Rule& rule, std::string_view m) {
  for (auto t : rule.texts) {
    if (rule.kind == Rule::Equals ? m == t : m.starts_with(t)) return true;
  }
  return false;
}

// Indexed by model number, so position matters: iPhone7,1 has type 13 and finds "iPhone 6Plus"
// there. Too few entries would leave null pointers at the end, which cannot become a std::string.
constexpr std::array<const char*, 33> kNames = {
    "Unknown iOS device",
    "iPhone Simulator",
    "iPhone Simulator",
    "iPad Simulator",
    "Apple TV Simulator",
    "iPhone 1G",
    "iPhone 3G",
    "iPhone 3GS",
    "iPhone 4",
    "iPhone 4S",
    "iPhone 5",
    "iPhone 5S",
    "iPhone 6",
    "iPhone 6Plus",
    "iPod touch 1G",
    "iPod touch 2G",
    "iPod touch 3G",
    "iPod touch 4G",
    "Unknown iOS device",
    "iPad 1G",
    "iPad 2G",
    "iPad 3G",
    "iPad 4G",
    "iPad Ari",
    "iPad mini",
    "Apple TV 2G",
    "Apple TV 3G",
    "Apple TV 4G",
    "Unknown iPhone",
    "Unknown iPod",
    "Unknown iPad",
    "Unknown Apple TV",
    "iFPGA",
};

}  // namespace

// The first call passes no buffer and only learns the length; the second copies the value. If the
// value outgrows the buffer in between, the second call fails and the result is "".
std::string UIDeviceLoginHardware::getSysInfoByName(const std::string& name) {
  size_t size = 0;
  if (platform::sysctlbyname(name.c_str(), nullptr, &size, nullptr, 0) != 0 || size == 0) return {};
  std::vector<char> buffer(size + 1, '\0');  // one spare zero: the value need not end in one
  if (platform::sysctlbyname(name.c_str(), buffer.data(), &size, nullptr, 0) != 0) return {};
  return std::string(buffer.data());
}

std::string UIDeviceLoginHardware::platform() {
  return getSysInfoByName("hw.machine");
}

int64_t UIDeviceLoginHardware::platformType() {
  // Before "::" the compiler looks only for namespaces and types, so platform::UIScreen is not
  // confused with the member function platform().
  return platformTypeFor(platform(), platform::UIScreen::mainScreen().bounds().width);
}

std::string UIDeviceLoginHardware::platformString() {
  return platformStringFor(platformType());
}

bool UIDeviceLoginHardware::bluetoothCheck() {
  return bluetoothCheckFor(platformType());
}

int64_t UIDeviceLoginHardware::platformTypeFor(std::string_view machine, double screenWidthPoints) {
  for (const auto& rule : kRules) {
    if (matches(rule, machine)) return rule.type;
  }
  // "i386" ends in "86" but "x86_64" does not, hence the second test. A width of 375 points gives
  // 2, and 768 gives 3.
  if (machine.ends_with("86") || machine == "x86_64") return screenWidthPoints < 768 ? 2 : 3;
  return 0;
}

std::string UIDeviceLoginHardware::platformStringFor(int64_t type) {
  if (type < 0 || type >= static_cast<int64_t>(kNames.size())) return kNames[0];
  return kNames[static_cast<size_t>(type)];
}

bool UIDeviceLoginHardware::bluetoothCheckFor(int64_t type) {
  // Depends on the numbers in kRules: iPad3,4 is type 22 and gives true, iPad4,1 is 23 and gives
  // false.
  return (type >= 6 && type <= 10) || type == 16 || type == 17 || (type >= 19 && type <= 22);
}
