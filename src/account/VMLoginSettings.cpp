// Both addresses carry the player's token or session, so their defaults (in the settings
// table) are https.
#include "account/VMLoginSettings.h"

#include "platform/Settings.h"

std::string loginPageURL() {
  return platform::Settings::shared().get("login.pageURL");
}

std::string loginResultURL() {
  return platform::Settings::shared().get("login.resultURL");
}

std::string loginProbeHost() {
  return platform::Settings::shared().get("login.probeHost");
}
