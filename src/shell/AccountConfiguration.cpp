// Each setting is read here alone; the shipped values are its defaults in the settings table.
#include "shell/AccountConfiguration.h"

#include "platform/Settings.h"

VMLoginConfig accountConfiguration() {
  const auto& s = platform::Settings::shared();
  VMLoginConfig config;
  config.setLoginAppID(static_cast<int64_t>(s.whole("login.appID")));
  config.setLoginIsShowTourist(s.flag("login.showTourist"));
  config.setLoginIsIRM(s.flag("login.irm"));
  config.setLoginIsTestSdk(s.flag("login.testSdk"));
  config.setLoginMainChannel(s.get("login.mainChannel"));
  config.setLoginSecoChannel(s.get("login.secoChannel"));
  config.setLoginRegCode(s.get("login.regCode"));
  config.setTLKey(s.get("tolva.key"));
  return config;
}
