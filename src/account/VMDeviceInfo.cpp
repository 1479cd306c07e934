// Each request fetches every value anew; nothing is cached between records.
#include "account/VMDeviceInfo.h"

#include <climits>
#include <cmath>
#include <string_view>

#include "account/UIDevice-LoginHardware.h"
#include "account/VMLoginSettings.h"
#include "account/VMLoginUUID.h"
#include "platform/CTTelephonyNetworkInfo.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/Numeric.h"
#include "platform/Reachability.h"
#include "platform/UIDevice.h"
#include "platform/UIKit.h"

namespace {

// Collects the device's name, identity, system, screen and network details into one record. Both
// entry points run the same fetchDeviceInfo: one on a background queue, posting the result to the
// main queue, the other on the caller's thread, turning absent texts into "". The fetch methods
// read the platform and leave the rules for resolution, network type and carrier code to static
// functions that depend only on their arguments.
VMDeviceInfo::Text nonEmpty(std::string s) {
  if (s.empty()) return std::nullopt;
  return s;
}

// The pointer refers to the text inside t, so it must be used before t changes or goes away.
const char* orNull(const VMDeviceInfo::Text& t) {
  return t ? t->c_str() : "(null)";
}

}  // namespace

void VMDeviceInfo::loginDeviceInfoWithHandler(Handler handler) {
  if (!handler) return;
  // The lambda is mutable so that the handler can be moved on into the main queue task. The
  // record's only reference moves with it, so this background task no longer holds the record when
  // the handler gets it.
  platform::dispatchGlobalAsync([handler = std::move(handler)]() mutable {
    auto info = std::make_shared<VMDeviceInfo>();
    info->fetchDeviceInfo();
    platform::dispatchMainAsync(
        [handler = std::move(handler), info = std::move(info)] { handler(info); });
  });
}

std::shared_ptr<VMDeviceInfo> VMDeviceInfo::loginDeviceInfo() {
  auto info = std::make_shared<VMDeviceInfo>();
  info->fetchDeviceInfo();
  // Only this path fills the gaps. A record from loginDeviceInfoWithHandler keeps an empty
  // optional, for example when the system version was reported as "".
  for (Text* t : {&info->deviceName_, &info->deviceUUID_, &info->systermVersion_,
                  &info->networkOperators_, &info->deviceResolution_, &info->systermName_}) {
    if (!*t) *t = std::string();
  }
  return info;
}

void VMDeviceInfo::fetchDeviceInfo() {
  setDeviceName(fetchDeviceName());
  setDeviceUUID(fetchDeviceUUID());
  setSystermVersion(fetchSystermVersion());
  setSystermName(fetchSystermName());
  setDeviceResolution(fetchDeviceResolution());
  setNetWorkType(fetchNetWokType());
  setNetworkOperators(fetchNetworkOperators());
}

VMDeviceInfo::Text VMDeviceInfo::fetchDeviceName() const {
  return UIDeviceLoginHardware::platformString();
}

VMDeviceInfo::Text VMDeviceInfo::fetchDeviceUUID() const {
  return VMLoginUUID().firstRunAppWithUUID();
}

VMDeviceInfo::Text VMDeviceInfo::fetchSystermVersion() const {
  return nonEmpty(platform::UIDevice::currentDevice().systemVersion());
}

VMDeviceInfo::Text VMDeviceInfo::fetchSystermName() const {
  return nonEmpty(platform::UIDevice::currentDevice().systemName());
}

VMDeviceInfo::Text VMDeviceInfo::fetchDeviceResolution() const {
  auto& screen = platform::UIScreen::mainScreen();
  platform::CGRect b = screen.bounds();
  return resolutionFor(b.width, b.height, screen.scale());
}

int64_t VMDeviceInfo::fetchNetWokType() const {
  // The same host the login session's reachability probe watches.
  auto monitor = platform::Reachability::reachabilityWithHostName(loginProbeHost());
  int status = monitor ? monitor->currentReachabilityStatus() : platform::NotReachable;
  // The radio technology is asked for only on cellular. A null monitor counts as not reachable and
  // gives 0.
  if (status != platform::ReachableViaWWAN) return networkTypeFor(status, std::nullopt);
  return networkTypeFor(status, platform::CTTelephonyNetworkInfo().currentRadioAccessTechnology());
}

VMDeviceInfo::Text VMDeviceInfo::fetchNetworkOperators() const {
  auto carrier = platform::CTTelephonyNetworkInfo().subscriberCellularProvider();
  // Even without a carrier the result is a text, "(null)(null)", so loginDeviceInfo does not
  // replace it with "".
  if (!carrier) return operatorsFor(std::nullopt, std::nullopt);
  return operatorsFor(carrier->mobileCountryCode, carrier->mobileNetworkCode);
}

std::string VMDeviceInfo::description() const {
  return platform::format(
      "设备名称:%s,设备唯一标示:%s,屏幕分辩率:%s,系统名称:%s,系统版本:%s,网络类型:%ld,网络供应商:%"
      "s",
      orNull(deviceName_), orNull(deviceUUID_), orNull(deviceResolution_), orNull(systermName_),
      orNull(systermVersion_), static_cast<long>(netWorkType_), orNull(networkOperators_));
}

// Turns points into pixels: 320 by 568 at scale 2 gives "640*1136".
std::string VMDeviceInfo::resolutionFor(double widthPoints, double heightPoints, double scale) {
  return platform::format("%d*%d", platform::truncatedInt(widthPoints * scale),
                          platform::truncatedInt(heightPoints * scale));
}

// On Wi-Fi the radio is ignored and the result is 1; on cellular HSDPA gives 3. A result of 0
// covers both no network and cellular with an absent or unlisted technology, so it does not prove
// the device is offline.
int64_t VMDeviceInfo::networkTypeFor(int status, const Text& radio) {
  if (status == platform::ReachableViaWiFi) return 1;
  if (status != platform::ReachableViaWWAN || !radio) return 0;
  struct Row {
    const char* radio;
    int64_t type;
  };
  static const Row kRows[] = {
      {platform::CTRadioAccessTechnologyGPRS, 2},
      {platform::CTRadioAccessTechnologyEdge, 2},
      {platform::CTRadioAccessTechnologyCDMA1x, 2},
      {platform::CTRadioAccessTechnologyWCDMA, 3},
      {platform::CTRadioAccessTechnologyHSDPA, 3},
      {platform::CTRadioAccessTechnologyHSUPA, 3},
      {platform::CTRadioAccessTechnologyCDMAEVDORev0, 3},
      {platform::CTRadioAccessTechnologyCDMAEVDORevA, 3},
      {platform::CTRadioAccessTechnologyCDMAEVDORevB, 3},
      {platform::CTRadioAccessTechnologyeHRPD, 3},
      {platform::CTRadioAccessTechnologyLTE, 4},
  };
  for (const auto& row : kRows) {
    if (*radio == row.radio) return row.type;
  }
  return 0;
}

// Country "460" with network "01" gives "46001"; with the network code absent it gives
// "460(null)".
std::string VMDeviceInfo::operatorsFor(const Text& mcc, const Text& mnc) {
  return std::string(orNull(mcc)) + orNull(mnc);
}
