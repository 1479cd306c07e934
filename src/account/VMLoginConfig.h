// The account configuration the shell fills at start-up and the login data store keeps.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// A value record: texts are owned copies that may be absent.
class VMLoginConfig {
 public:
  // Zero until an id has been set.
  int64_t loginAppID() const { return loginAppID_; }
  // Stores the id as given, with no range check; VMLoginDataManager::configSDkWithAppid lets
  // through only ids of 1 or more before it calls this.
  void setLoginAppID(int64_t id) { loginAppID_ = id; }
  bool loginIsShowTourist() const { return loginIsShowTourist_; }
  void setLoginIsShowTourist(bool on) { loginIsShowTourist_ = on; }
  bool loginIsIRM() const { return loginIsIRM_; }
  void setLoginIsIRM(bool on) { loginIsIRM_ = on; }
  bool loginIsTestSdk() const { return loginIsTestSdk_; }
  void setLoginIsTestSdk(bool on) { loginIsTestSdk_ = on; }
  const std::optional<std::string>& TLKey() const { return TLKey_; }
  // Passing nothing clears the key, and getTLConfig() then leaves "key" out of its dictionary.
  void setTLKey(std::optional<std::string> key) { TLKey_ = std::move(key); }
  const std::optional<std::string>& loginMainChannel() const { return loginMainChannel_; }
  void setLoginMainChannel(std::optional<std::string> v) { loginMainChannel_ = std::move(v); }
  const std::optional<std::string>& loginSecoChannel() const { return loginSecoChannel_; }
  void setLoginSecoChannel(std::optional<std::string> v) { loginSecoChannel_ = std::move(v); }
  const std::optional<std::string>& loginRegCode() const { return loginRegCode_; }
  void setLoginRegCode(std::optional<std::string> v) { loginRegCode_ = std::move(v); }

 private:
  int64_t loginAppID_ = 0;
  // The flags start off here, but the VMLoginDataManager constructor turns this one and
  // loginIsIRM_ on for its own copy.
  bool loginIsShowTourist_ = false;
  bool loginIsIRM_ = false;
  bool loginIsTestSdk_ = false;
  std::optional<std::string> TLKey_;
  // Absent and empty differ: getSDKConfig() leaves out an absent channel or code but passes on an
  // empty one.
  std::optional<std::string> loginMainChannel_;
  std::optional<std::string> loginSecoChannel_;
  std::optional<std::string> loginRegCode_;
};
