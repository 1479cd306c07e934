// Network reachability from the device profile: "network.status" is "wifi", "cellular" or
// "none"; hosts listed in "network.unreachableHosts" are never reachable. The answer is
// immediate (no name lookup), so a synchronous query never blocks.
//
// One monitor per host for the whole process: reachabilityWithHostName gives the same object for
// the same name, so however many callers watch a host, one change posts one notification.
//
//   auto probe = platform::Reachability::reachabilityWithHostName(host);
//   probe->startNotifier();
//   center.addObserver(this, platform::kReachabilityChangedNotification, probe.get(), ...);
//   platform::setNetworkStatusForAll(platform::NotReachable);  // the host's "network none"
#pragma once

#include <atomic>
#include <memory>
#include <string>

namespace platform {

enum NetworkStatus { NotReachable = 0, ReachableViaWiFi = 1, ReachableViaWWAN = 2 };

// Posted through NSNotificationCenter::defaultCenter() with the monitor as object.
inline constexpr const char* kReachabilityChangedNotification =
    "kNetworkReachabilityChangedNotification";

class Reachability {
 public:
  static std::shared_ptr<Reachability> reachabilityWithHostName(const std::string& hostName);
  // The monitor of the host "" (any route at all).
  static std::shared_ptr<Reachability> reachabilityForInternetConnection();
  // The monitor a change notification names as its object; null for any other object.
  static std::shared_ptr<Reachability> fromNotificationObject(const void* object);

  NetworkStatus currentReachabilityStatus() const;
  const std::string& hostName() const { return host_; }

  // Change notices: while started, a change of this monitor's status (setNetworkStatusForAll)
  // or notifyChanged() posts kReachabilityChangedNotification with this monitor as object.
  bool startNotifier();
  void stopNotifier();
  bool notifying() const { return notifying_; }
  void notifyChanged();

  explicit Reachability(std::string host) : host_(std::move(host)) {}

 private:
  std::string host_;
  std::atomic<bool> notifying_ = false;
};

// "wifi", "cellular", "none" <-> NetworkStatus; false for any other text.
bool parseNetworkStatus(const std::string& text, NetworkStatus& status);
// From now on every monitor reports `status` in place of the profile's "network.status" (hosts
// in "network.unreachableHosts" stay unreachable); then, on the calling thread, each started
// monitor whose status changed by it posts its change notification (in the order they were
// made).
void setNetworkStatusForAll(NetworkStatus status);
// Back to the profile's "network.status", without notifications (tests).
void resetNetworkStatus();

}  // namespace platform
