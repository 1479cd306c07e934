// Telephony answers come from the profile each time, so a test may change them between calls.
#include "platform/CTTelephonyNetworkInfo.h"

#include "platform/DeviceProfile.h"
#include "platform/NSNotificationCenter.h"

namespace platform {

// Each call builds a new carrier, so one that a caller holds on to does not follow later profile
// changes.
std::shared_ptr<CTCarrier> CTTelephonyNetworkInfo::subscriberCellularProvider() const {
  auto& p = DeviceProfile::current();
  const Value* c = p.at("carrier");
  // A null "carrier" in a profile replaces the default object whole, which is how a device without
  // a carrier reaches this return.
  if (!c || !c->isDictionary()) return nullptr;
  auto carrier = std::make_shared<CTCarrier>();
  carrier->carrierName = p.optionalString("carrier.name");
  carrier->mobileCountryCode = p.optionalString("carrier.mcc");
  carrier->mobileNetworkCode = p.optionalString("carrier.mnc");
  carrier->isoCountryCode = p.optionalString("carrier.isoCountryCode");
  return carrier;
}

std::optional<std::string> CTTelephonyNetworkInfo::currentRadioAccessTechnology() const {
  return DeviceProfile::current().optionalString("network.radio");
}

void CTTelephonyNetworkInfo::radioAccessTechnologyChanged() {
  // The radio is read here, so the profile must be changed before this call. Without a radio the
  // observers get an empty dictionary.
  Value info = Value::Dictionary{};
  if (auto radio = CTTelephonyNetworkInfo().currentRadioAccessTechnology())
    info.set("radio", *radio);
  NSNotificationCenter::defaultCenter().postNotificationName(
      CTRadioAccessTechnologyDidChangeNotification, nullptr, std::move(info));
}

}  // namespace platform
