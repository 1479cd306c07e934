// Stand-in for the push client. It records its registration, the device tokens it binds and
// the notifications handed to it. Binding a token answers the delegate's "request succeeded"
// for the bind request; a handed notification goes to the delegate's "notification received".
// Both answers come on the calling thread. It reports nothing to the scripts.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/Value.h"

namespace platform {

class PushKitDelegate {
 public:
  virtual ~PushKitDelegate() = default;
  virtual void requestSucceeded(const std::string& selector, const Value& data) = 0;
  virtual void requestFailed(const std::string& selector, int errorCode, const Value& data) = 0;
  virtual void notificationReceived(const Value& data) = 0;
};

class PushKit {
 public:
  // The selector of the bind request, as its answers name it.
  static constexpr const char* kBindSelector = "bindDeviceToken";

  static PushKit& shared();

  void registerWithDelegate(std::weak_ptr<PushKitDelegate> delegate, int notificationTypes,
                            bool connect);
  // The token's raw bytes. Without a registration there is no one to answer.
  void bindDeviceToken(const std::string& token);
  void handleRemoteNotification(const Value& userInfo);

  struct Registration {
    int notificationTypes = 0;
    bool connect = false;
    bool hadDelegate = false;
  };
  std::optional<Registration> registration() const;
  std::vector<std::string> boundTokens() const;
  std::vector<Value> notifications() const;
  void reset();

 private:
  mutable std::mutex mutex_;
  std::optional<Registration> registration_;
  std::weak_ptr<PushKitDelegate> delegate_;
  std::vector<std::string> tokens_;
  std::vector<Value> notifications_;
};

// Lower-case hexadecimal of raw bytes, and back (none for an odd length or a non-hex digit).
std::string hexFromBytes(const std::string& bytes);
std::optional<std::string> bytesFromHex(const std::string& hex);

}  // namespace platform
