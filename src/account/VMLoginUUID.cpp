// No lock: two first uses may both store, but both store the same vendor identifier.
#include "account/VMLoginUUID.h"

#include <algorithm>
#include <cctype>

#include "platform/KeychainItemWrapper.h"
#include "platform/NSBundle.h"
#include "platform/UIDevice.h"

// Finds the device identity in a keychain item named after the app's display name, and fills that
// item from the vendor identifier when it holds nothing. The stored text keeps its dashes and
// case; only the returned copy is changed, so "AB-12" comes back as "ab12".
std::string VMLoginUUID::serviceNameFor(const std::optional<std::string>& displayName) {
  return std::string(kSchemePrefix) + displayName.value_or("(null)") + kKeychainServiceNameSuffix;
}

std::string VMLoginUUID::returnedForm(std::string stored) {
  std::erase(stored, '-');
  std::transform(stored.begin(), stored.end(), stored.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return stored;
}

std::optional<std::string> VMLoginUUID::deviceUUID() {
  serviceName_ =
      serviceNameFor(platform::NSBundle::main().infoDictionary().stringFor("CFBundleDisplayName"));
  return platform::KeychainItemWrapper(KKeychainUserID, serviceName_).secretText();
}

std::optional<std::string> VMLoginUUID::firstRunAppWithUUID() {
  std::optional<std::string> v = deviceUUID();
  // An empty stored text counts as no identity and is replaced.
  if (!v || v->empty()) {
    v = platform::UIDevice::currentDevice().identifierForVendor();
    if (!v || v->empty()) return std::nullopt;
    // deviceUUID has just set serviceName_, so this writes to the item that was read.
    platform::KeychainItemWrapper(KKeychainUserID, serviceName_).setSecretText(*v);
  }
  return returnedForm(*v);
}
