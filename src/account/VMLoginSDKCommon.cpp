// Interface addresses come from the device's interface list (the device profile here).
#include "account/VMLoginSDKCommon.h"

#include <arpa/inet.h>

#include "platform/CommonCrypto.h"
#include "platform/HostInfo.h"

std::string VMLoginSDKCommon::fetchIPAddress() {
  std::string result = "error";
  for (const auto& [name, address] : platform::interfaceAddresses()) {
    if (name != "en0" && name != "en1") continue;
    in_addr addr{};
    if (inet_pton(AF_INET, address.c_str(), &addr) != 1) continue;  // not IPv4
    char text[INET_ADDRSTRLEN];
    // inet_ntop, not inet_ntoa: its static buffer is not safe from several threads.
    if (inet_ntop(AF_INET, &addr, text, sizeof text)) result = text;
  }
  return result;
}

std::string VMLoginSDKCommon::md5(const std::string& text) {
  return platform::md5Hex(text.c_str(), platform::HexCase::Lower);
}

std::string VMLoginSDKCommon::stringByComponentItem(const std::string& prefix,
                                                    const std::vector<std::string>& arrary,
                                                    int32_t index) {
  // A negative index, taken as unsigned, is never within the list.
  auto i = static_cast<uint32_t>(index);
  if (i >= arrary.size()) return "";
  const std::string& item = arrary[i];
  if (item.compare(0, prefix.size(), prefix) != 0) return "";
  size_t eq = item.find('=');
  return eq == std::string::npos ? "" : item.substr(eq + 1);
}
