// Both addresses carry the player's token or session, so their defaults are https.
#include "account/VMLoginSettings.h"

#include "platform/Settings.h"

std::string loginPageURL() {
  return platform::Settings::shared().get("login.pageURL",
                                          "https://passport.velmora.com/sdk2/index.html");
}

std::string loginResultURL() {
  return platform::Settings::shared().get("login.resultURL",
                                          "https://login.velmora.com/oauth/loginSDK.aspx");
}

std::string loginProbeHost() {
  return platform::Settings::shared().get("login.probeHost", "www.apple.com");
}
