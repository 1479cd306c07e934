// The one way tests write a bundle for gameshell: a temporary directory with an Info.plist that
// names the bundle (gameshell refuses a bundle without one), plus what the test adds.
#pragma once

#include <filesystem>
#include <string>

#include "platform/Value.h"
#include "support/TestSupport.h"

namespace testsupport {

class TestBundle {
 public:
  // Info.plist holding only CFBundleIdentifier `identifier`.
  explicit TestBundle(const char* identifier = "com.example.test");
  // Info.plist holding `info`, a dictionary with its CFBundleIdentifier.
  explicit TestBundle(const platform::Value& info);

  const std::filesystem::path& path() const { return dir_.path(); }
  std::filesystem::path operator/(const std::string& rel) const { return dir_ / rel; }

  void writeInfo(const char* identifier);
  void writeInfo(const platform::Value& info);
  void writeMain(const std::string& code) const;      // src/main.lua
  void writeSettings(const std::string& json) const;  // settings.json
  void writeConfig(const std::string& json) const;    // config.json

 private:
  TempDir dir_;
};

// The Info.plist dictionary of the demo bundle, for tests that run as the demo does.
platform::Value demoInfo();

}  // namespace testsupport
