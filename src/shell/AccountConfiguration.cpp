// Each setting is read here alone, with the shipped value as its default.
#include "shell/AccountConfiguration.h"

#include <cerrno>
#include <cstdlib>

#include "platform/Settings.h"

namespace {

constexpr int64_t kAppID = 1297042507;

// A malformed identifier falls back to the shipped one rather than to 0.
int64_t appID(const platform::Settings& settings) {
  auto text = settings.find("login.appID");
  if (!text) return kAppID;
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(text->c_str(), &end, 10);
  if (errno != 0 || end == text->c_str() || *end != '\0') return kAppID;
  return v;
}

}  // namespace

VMLoginConfig accountConfiguration() {
  const auto& s = platform::Settings::shared();
  VMLoginConfig config;
  config.setLoginAppID(appID(s));
  config.setLoginIsShowTourist(s.flag("login.showTourist", false));
  config.setLoginIsIRM(s.flag("login.irm", false));
  config.setLoginIsTestSdk(s.flag("login.testSdk", true));
  config.setLoginMainChannel(s.get("login.mainChannel", "vmappstore"));
  config.setLoginSecoChannel(s.get("login.secoChannel", "vnappstore"));
  config.setLoginRegCode(s.get("login.regCode", "7A1B90C2E5D8F3604"));
  config.setTLKey(s.get("tolva.key", "4e07c1d2a9b8f6e5d3c2b1a0f9e8d7"));
  return config;
}
