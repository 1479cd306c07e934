// Network reachability from the device profile: "network.status" is "wifi", "cellular" or
// "none"; hosts listed in "network.unreachableHosts" are never reachable. The answer is
// immediate (no name lookup), so a synchronous query never blocks.
#pragma once

#include <memory>
#include <string>

namespace platform {

enum NetworkStatus { NotReachable = 0, ReachableViaWiFi = 1, ReachableViaWWAN = 2 };

// Posted through NotificationCenter::defaultCenter() with the monitor as object.
inline constexpr const char* kReachabilityChangedNotification =
    "kNetworkReachabilityChangedNotification";

class Reachability {
 public:
  static std::shared_ptr<Reachability> reachabilityWithHostName(const std::string& hostName);
  static std::shared_ptr<Reachability> reachabilityForInternetConnection();

  NetworkStatus currentReachabilityStatus() const;
  const std::string& hostName() const { return host_; }

  // Change notices: while started, notifyChanged() (called by whoever changed the profile)
  // posts kReachabilityChangedNotification for this monitor.
  bool startNotifier();
  void stopNotifier();
  void notifyChanged();

  explicit Reachability(std::string host) : host_(std::move(host)) {}

 private:
  std::string host_;
  bool notifying_ = false;
};

}  // namespace platform
