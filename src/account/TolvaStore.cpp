// One keychain item per secret, named by its key under the authorisation's own service.
#include "account/TolvaStore.h"

#include "platform/KeychainItemWrapper.h"
#include "platform/NSUserDefaults.h"

namespace {

constexpr const char* kService = "TOLVAAuthorisation";

platform::KeychainItemWrapper item(const std::string& key) {
  return platform::KeychainItemWrapper(key, kService);
}

}  // namespace

bool TolvaStore::isSecret(const std::string& key) {
  return key == "tolva_access_token" || key == "tolva_refresh_token" || key == "tolva_appkey";
}

std::optional<std::string> TolvaStore::value(const std::string& key) {
  auto& defaults = platform::NSUserDefaults::standardUserDefaults();
  if (!isSecret(key)) return defaults.stringForKey(key);
  if (std::optional<std::string> legacy = defaults.stringForKey(key)) {
    // Removed from the plain file only once the keychain holds it.
    if (item(key).setSecretText(*legacy)) defaults.removeObjectForKey(key);
    return legacy;
  }
  return item(key).secretText();
}

void TolvaStore::setValue(const std::string& key, const std::string& value) {
  if (isSecret(key)) {
    item(key).setSecretText(value);
  } else {
    platform::NSUserDefaults::standardUserDefaults().setObject(platform::Value(value), key);
  }
}

void TolvaStore::remove(const std::string& key) {
  // A secret's legacy copy goes too, so it cannot come back on the next read.
  if (isSecret(key)) item(key).resetKeychainItem();
  platform::NSUserDefaults::standardUserDefaults().removeObjectForKey(key);
}
