// Written as a binary property list, as Xcode ships them.
#include "support/TestBundle.h"

#include <stdexcept>

#include "platform/Plist.h"

namespace testsupport {

TestBundle::TestBundle(const char* identifier) {
  writeInfo(identifier);
}

TestBundle::TestBundle(const platform::Value& info) {
  writeInfo(info);
}

void TestBundle::writeInfo(const char* identifier) {
  platform::Value info = platform::Value::Dictionary{};
  info.set("CFBundleIdentifier", identifier);
  writeInfo(info);
}

void TestBundle::writeInfo(const platform::Value& info) {
  if (!platform::writePlistFile(dir_ / "Info.plist", info))
    throw std::runtime_error("cannot write Info.plist");
}

void TestBundle::writeMain(const std::string& code) const {
  writeFile(dir_ / "src/main.lua", code);
}

void TestBundle::writeSettings(const std::string& json) const {
  writeFile(dir_ / "settings.json", json);
}

void TestBundle::writeConfig(const std::string& json) const {
  writeFile(dir_ / "config.json", json);
}

platform::Value demoInfo() {
  auto info = platform::readPlistFile(sourceDir() / "demo/Info.plist");
  if (!info) throw std::runtime_error("cannot read the demo's Info.plist");
  return *info;
}

}  // namespace testsupport
