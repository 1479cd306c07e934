// Reachability is decided from the profile alone: no lookups, so synchronous queries never block.
// Monitors are never dropped: a host's monitor is the same object for the life of the process.
#include "platform/Reachability.h"

#include <mutex>
#include <utility>
#include <vector>

#include "platform/DeviceProfile.h"
#include "platform/NSNotificationCenter.h"

namespace platform {

namespace {

struct Registry {
  std::mutex mutex;
  std::vector<std::shared_ptr<Reachability>> monitors;  // in the order they were made
};

Registry& registry() {
  // Never destroyed: a worker thread may still make a monitor while the process exits.
  static Registry* r = new Registry;
  return *r;
}

// The host's last "network" event, or -1 while the profile's "network.status" stands. Kept
// apart from the profile, which other threads read without a lock.
std::atomic<int> networkOverride{-1};

std::vector<std::shared_ptr<Reachability>> allMonitors() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  return r.monitors;
}

const char* statusText(NetworkStatus status) {
  switch (status) {
    case ReachableViaWiFi:
      return "wifi";
    case ReachableViaWWAN:
      return "cellular";
    default:
      return "none";
  }
}

}  // namespace

std::shared_ptr<Reachability> Reachability::reachabilityWithHostName(const std::string& hostName) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  for (const auto& m : r.monitors) {
    if (m->hostName() == hostName) return m;
  }
  r.monitors.push_back(std::make_shared<Reachability>(hostName));
  return r.monitors.back();
}

std::shared_ptr<Reachability> Reachability::reachabilityForInternetConnection() {
  return reachabilityWithHostName("");
}

std::shared_ptr<Reachability> Reachability::fromNotificationObject(const void* object) {
  if (!object) return nullptr;
  for (auto& m : allMonitors()) {
    if (m.get() == object) return m;
  }
  return nullptr;
}

NetworkStatus Reachability::currentReachabilityStatus() const {
  auto& p = DeviceProfile::current();
  if (const Value* hosts = p.at("network.unreachableHosts"); hosts && hosts->array()) {
    for (const Value& h : *hosts->array()) {
      if (h.string() && *h.string() == host_) return NotReachable;
    }
  }
  if (int o = networkOverride.load(); o >= 0) return static_cast<NetworkStatus>(o);
  NetworkStatus status = NotReachable;
  parseNetworkStatus(p.string("network.status", "none"), status);
  return status;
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
    NSNotificationCenter::defaultCenter().postNotificationName(kReachabilityChangedNotification,
                                                               this);
  }
}

bool parseNetworkStatus(const std::string& text, NetworkStatus& status) {
  for (NetworkStatus s : {NotReachable, ReachableViaWiFi, ReachableViaWWAN}) {
    if (text == statusText(s)) {
      status = s;
      return true;
    }
  }
  return false;
}

void setNetworkStatusForAll(NetworkStatus status) {
  std::vector<std::shared_ptr<Reachability>> monitors = allMonitors();
  std::vector<NetworkStatus> before;
  for (const auto& m : monitors) before.push_back(m->currentReachabilityStatus());
  networkOverride = status;
  for (size_t i = 0; i < monitors.size(); ++i) {
    if (monitors[i]->currentReachabilityStatus() != before[i]) monitors[i]->notifyChanged();
  }
}

void resetNetworkStatus() {
  networkOverride = -1;
}

}  // namespace platform
