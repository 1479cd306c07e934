// Telephony from the device profile: the current radio access technology ("network.radio") and
// the subscriber's carrier ("carrier": null for none). Absent values are empty optionals.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace platform {

inline constexpr const char* CTRadioAccessTechnologyGPRS = "CTRadioAccessTechnologyGPRS";
inline constexpr const char* CTRadioAccessTechnologyEdge = "CTRadioAccessTechnologyEdge";
inline constexpr const char* CTRadioAccessTechnologyWCDMA = "CTRadioAccessTechnologyWCDMA";
inline constexpr const char* CTRadioAccessTechnologyHSDPA = "CTRadioAccessTechnologyHSDPA";
inline constexpr const char* CTRadioAccessTechnologyHSUPA = "CTRadioAccessTechnologyHSUPA";
inline constexpr const char* CTRadioAccessTechnologyCDMA1x = "CTRadioAccessTechnologyCDMA1x";
inline constexpr const char* CTRadioAccessTechnologyCDMAEVDORev0 =
    "CTRadioAccessTechnologyCDMAEVDORev0";
inline constexpr const char* CTRadioAccessTechnologyCDMAEVDORevA =
    "CTRadioAccessTechnologyCDMAEVDORevA";
inline constexpr const char* CTRadioAccessTechnologyCDMAEVDORevB =
    "CTRadioAccessTechnologyCDMAEVDORevB";
inline constexpr const char* CTRadioAccessTechnologyeHRPD = "CTRadioAccessTechnologyeHRPD";
inline constexpr const char* CTRadioAccessTechnologyLTE = "CTRadioAccessTechnologyLTE";
// Posted through NSNotificationCenter::defaultCenter() (object: null) by
// CTTelephonyNetworkInfo::radioAccessTechnologyChanged().
inline constexpr const char* CTRadioAccessTechnologyDidChangeNotification =
    "CTRadioAccessTechnologyDidChangeNotification";

class CTCarrier {
 public:
  std::optional<std::string> carrierName;        // "carrier.name"
  std::optional<std::string> mobileCountryCode;  // "carrier.mcc"
  std::optional<std::string> mobileNetworkCode;  // "carrier.mnc"
  std::optional<std::string> isoCountryCode;     // "carrier.isoCountryCode"
};

class CTTelephonyNetworkInfo {
 public:
  // The profile's carrier at this moment; null when "carrier" is absent or null.
  std::shared_ptr<CTCarrier> subscriberCellularProvider() const;
  // "network.radio"; empty when absent, null or "".
  std::optional<std::string> currentRadioAccessTechnology() const;
  // Tells observers the radio changed (after a test or the host changed the profile); posted on
  // the calling thread with userInfo {"radio": text} when there is one.
  static void radioAccessTechnologyChanged();
};

}  // namespace platform
