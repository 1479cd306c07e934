// Device strings come from the synchronous device-information fetch: its asynchronous sibling
// delivers on the main queue, which these main-thread calls must not wait for.
#include "shell/systemutil/SystemUtil.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <optional>

#include "account/VMDeviceInfo.h"
#include "platform/CTTelephonyNetworkInfo.h"
#include "platform/Log.h"
#include "platform/NSBundle.h"
#include "platform/NSNotificationCenter.h"
#include "platform/Numeric.h"
#include "platform/Reachability.h"
#include "platform/SearchPaths.h"
#include "platform/Settings.h"
#include "platform/UIDevice.h"
#include "platform/UIKit.h"
#include "shell/keychain/Keychain.h"
#include "shell/systemutil/SystemUtilIOSImp.h"

namespace {

// Answers the scripts' questions about the device and passes video and web view requests to
// SystemUtilIOSImp. Device strings, network kind and screen size are queried afresh on each call.
// The device identifier is different: getUUID looks first in the keychain entry named by this key
// and creates a value only when none is found, so changing the key would give existing
// installations a fresh lookup and possibly another identifier. The functions with empty bodies at
// the end have no effect.
const char kUUIDKey[] = "velmora";

// NSString intValue: leading blanks, an optional sign, then digits; 0 when there are none.
int intValue(const std::string& text) {
  // Parsing stops at the first character that is not a digit, so a system version "7.1.2" gives 7.
  // The limits below matter where long is wider than int.
  long v = std::strtol(text.c_str(), nullptr, 10);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

// One registration at a time: each call replaces the previous one, so the handler, which only
// logs, never runs twice for one change.
void observeRadioChanges() {
  // The mutex and the token outlive the call. One lock spans removal and registration, so two
  // concurrent calls cannot both add an observer and lose track of one.
  static std::mutex mutex;
  static std::optional<platform::NSNotificationCenter::Token> token;
  std::lock_guard<std::mutex> lock(mutex);
  auto& center = platform::NSNotificationCenter::defaultCenter();
  if (token) center.removeObserver(*token);
  token = center.addObserverForName(
      platform::CTRadioAccessTechnologyDidChangeNotification, nullptr,
      platform::NSNotificationCenter::Queue::PostingThread, [](const platform::Notification&) {
        // The handler makes its own info object and captures nothing, since it can run long after
        // the call that registered it has returned.
        auto radio = platform::CTTelephonyNetworkInfo().currentRadioAccessTechnology();
        NSLog("New Radio Access Technology: %s", radio ? radio->c_str() : "(null)");
      });
}

}  // namespace

void SystemUtil::playVideo(std::string name) {
  SystemUtilIOSImp::sharedInstance().playVideo(name);
}
void SystemUtil::resumeVideo() {
  SystemUtilIOSImp::sharedInstance().resume();
}
void SystemUtil::pauseVideo() {
  SystemUtilIOSImp::sharedInstance().pause();
}
void SystemUtil::stopVideo() {
  SystemUtilIOSImp::sharedInstance().stop();
}

std::string SystemUtil::getResolution() {
  return VMDeviceInfo::loginDeviceInfo()->deviceResolution().value_or("");
}

std::string SystemUtil::getDeviceName() {
  return VMDeviceInfo::loginDeviceInfo()->deviceName().value_or("");
}

std::string SystemUtil::getVersion() {
  return VMDeviceInfo::loginDeviceInfo()->systermVersion().value_or("");
}

std::string SystemUtil::getISPID() {
  auto carrier = platform::CTTelephonyNetworkInfo().subscriberCellularProvider();
  // A carrier that is present but has no name also ends in "Unknown".
  if (carrier && carrier->carrierName) return *carrier->carrierName;
  return "Unknown";
}

int SystemUtil::getNetWokType() {
  auto monitor = platform::Reachability::reachabilityWithHostName(
      platform::Settings::shared().get("systemutil.probeHost"));
  // If no monitor could be made, the network counts as not reachable.
  int status = monitor ? monitor->currentReachabilityStatus() : platform::NotReachable;
  // The coarse answer, used whenever the radio technology cannot refine it: 1 for Wi-Fi, 2 for
  // cellular, 0 otherwise.
  int base = status == platform::ReachableViaWiFi   ? 1
             : status == platform::ReachableViaWWAN ? 2
                                                    : 0;
  // Wi-Fi needs no refining, and the radio technology query exists only from iOS 7 on, so older
  // systems must leave before it. On "6.1.3" a cellular connection therefore gives 2, whatever its
  // real generation.
  if (status == platform::ReachableViaWiFi ||
      intValue(platform::UIDevice::currentDevice().systemVersion()) < 7) {
    return base;
  }
  platform::CTTelephonyNetworkInfo info;
  auto radio = info.currentRadioAccessTechnology();
  NSLog("Current Radio Access Technology: %s", radio ? radio->c_str() : "(null)");
  observeRadioChanges();
  if (!radio) return base;
  // Unlike the device-information record, CDMA 1x counts as 3G here.
  static const char* const k2G[] = {platform::CTRadioAccessTechnologyGPRS,
                                    platform::CTRadioAccessTechnologyEdge};
  static const char* const k3G[] = {
      platform::CTRadioAccessTechnologyWCDMA,        platform::CTRadioAccessTechnologyHSDPA,
      platform::CTRadioAccessTechnologyHSUPA,        platform::CTRadioAccessTechnologyCDMA1x,
      platform::CTRadioAccessTechnologyCDMAEVDORev0, platform::CTRadioAccessTechnologyCDMAEVDORevA,
      platform::CTRadioAccessTechnologyCDMAEVDORevB, platform::CTRadioAccessTechnologyeHRPD};
  // The constants are C strings and *radio is a std::string, so this compares the text and not the
  // addresses.
  for (const char* r : k2G)
    if (*radio == r) return 2;
  for (const char* r : k3G)
    if (*radio == r) return 3;
  if (*radio == platform::CTRadioAccessTechnologyLTE) return 4;
  // A technology in none of the lists keeps the coarse answer, which is 2 on a cellular
  // connection.
  return base;
}

int SystemUtil::getVisibleViewW() {
  // Pixels, the unit in which loadWebView takes its rectangle. On a screen 375 points wide with a
  // 750-pixel mode, that function scales by 0.5, so passing this width fills the screen.
  return platform::truncatedInt(platform::UIScreen::mainScreen().currentModeSize().width);
}

int SystemUtil::getVisibleViewH() {
  return platform::truncatedInt(platform::UIScreen::mainScreen().currentModeSize().height);
}

std::string SystemUtil::getUUID(bool) {
  std::string bundleId =
      platform::NSBundle::main().infoDictionary().stringFor("CFBundleIdentifier").value_or("");
  std::optional<platform::Value> stored = Keychain::load(kUUIDKey);
  // No keychain entry, an entry without this bundle identifier and an empty stored value all end
  // up as "", and so lead to a new identifier below.
  std::string uuid = stored ? stored->stringFor(bundleId).value_or("") : "";
  if (uuid.empty()) {
    // Without a vendor identifier nothing is saved and the scripts get "": the next call tries
    // again rather than fixing a digest of nothing for good.
    auto vendor = platform::UIDevice::currentDevice().identifierForVendor();
    if (!vendor || vendor->empty()) return "";
    uuid = *vendor;
    // The vendor identifier is stored as it is, keyed by bundle identifier, and not as its digest.
    // Later calls hash the stored text again and so return the same result as this first one, even
    // if the system has since assigned another vendor identifier.
    platform::Value entry = platform::Value::Dictionary{};
    entry.set(bundleId, uuid);
    Keychain::save(kUUIDKey, entry);
  }
  return SystemUtilIOSImp::md5HexDigest(uuid);
}

std::string SystemUtil::getPhoneNum() {
  return "";
}

void SystemUtil::loadWebView(std::string url, float x, float y, float width, float height) {
  SystemUtilIOSImp::sharedInstance().loadWebView(url, x, y, width, height);
}

void SystemUtil::removeWebView() {
  SystemUtilIOSImp::sharedInstance().removeWebView();
}

void SystemUtil::openUrl(std::string url) {
  // A nil or empty text forms no URL.
  if (url.empty()) return;
  platform::UIApplication::sharedApplication().openURL(url);
}

std::string SystemUtil::getPicturePath() {
  auto paths = platform::NSSearchPathForDirectoriesInDomains(platform::NSDocumentDirectory,
                                                             platform::NSUserDomainMask, true);
  // An empty list has no front element, so that case gives "" instead.
  return paths.empty() ? std::string() : paths.front();
}

// From here on the parameters are unnamed because nothing reads them, but their types must still
// match the declarations in the class.
void SystemUtil::showToast(std::string, bool) {}
void SystemUtil::rateApp(std::string, std::string, std::string) {}
void SystemUtil::sampleShare(std::string, std::string, std::string) {}
void SystemUtil::setNotificationWithTime(std::string, std::string, std::string, std::string,
                                         std::string, int, bool) {}
void SystemUtil::initNotification(bool) {}
std::string SystemUtil::getTimeInMillis() {
  return "";
}
std::string SystemUtil::getTimesMiddleInMillis() {
  return "";
}
void SystemUtil::cleanNotificationInfo() {}
void SystemUtil::cancelNotifiByID(int) {}
void SystemUtil::downloadApp(std::string, std::string, std::string) {}
void SystemUtil::exitGame() {}
void SystemUtil::restartGame() {}
void SystemUtil::onHome() {}
void SystemUtil::cleanPreferencesXML(std::string) {}
