// Reachability is decided from the profile alone: no lookups, so synchronous queries never block.
#include "platform/Reachability.h"

#include "platform/DeviceProfile.h"
#include "platform/NotificationCenter.h"

namespace platform {

std::shared_ptr<Reachability> Reachability::reachabilityWithHostName(const std::string& hostName) {
  return std::make_shared<Reachability>(hostName);
}

std::shared_ptr<Reachability> Reachability::reachabilityForInternetConnection() {
  return std::make_shared<Reachability>("");
}

NetworkStatus Reachability::currentReachabilityStatus() const {
  auto& p = DeviceProfile::current();
  if (const Value* hosts = p.at("network.unreachableHosts"); hosts && hosts->array()) {
    for (const Value& h : *hosts->array()) {
      if (h.string() && *h.string() == host_) return NotReachable;
    }
  }
  std::string status = p.string("network.status", "none");
  if (status == "wifi") return ReachableViaWiFi;
  if (status == "cellular") return ReachableViaWWAN;
  return NotReachable;
}

bool Reachability::startNotifier() {
  notifying_ = true;
  return true;
}

void Reachability::stopNotifier() {
  notifying_ = false;
}

void Reachability::notifyChanged() {
  if (notifying_) {
    NotificationCenter::defaultCenter().postNotificationName(kReachabilityChangedNotification,
                                                             this);
  }
}

}  // namespace platform
