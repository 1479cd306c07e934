// Answers go out after the lock is released, so a delegate may call the client again.
#include "platform/kits/PushKit.h"

namespace platform {

// Records registrations, device tokens and notifications, and passes the latter two on to the
// registered delegate. The delegate is held weakly, so recording goes on when none is set or it
// has died. One mutex guards the records and the delegate pointer, and the getters return copies
// made under it.
PushKit& PushKit::shared() {
  static PushKit kit;
  return kit;
}

void PushKit::registerWithDelegate(std::weak_ptr<PushKitDelegate> delegate, int notificationTypes,
                                   bool connect) {
  std::lock_guard<std::mutex> lock(mutex_);
  // expired() must be read before the move on the next line, which leaves the pointer empty. A
  // later registration replaces this one.
  registration_ = Registration{notificationTypes, connect, !delegate.expired()};
  delegate_ = std::move(delegate);
}

void PushKit::bindDeviceToken(const std::string& token) {
  std::shared_ptr<PushKitDelegate> delegate;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    tokens_.push_back(token);
    // The strong reference keeps the delegate alive through the call below, even if reset() runs
    // on another thread meanwhile.
    delegate = delegate_.lock();
  }
  if (!delegate) return;
  Value data;
  data.set("device_token", hexFromBytes(token));
  data.set("error_code", 0);
  delegate->requestSucceeded(kBindSelector, data);
}

void PushKit::handleRemoteNotification(const Value& userInfo) {
  std::shared_ptr<PushKitDelegate> delegate;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    notifications_.push_back(userInfo);
    delegate = delegate_.lock();
  }
  if (delegate) delegate->notificationReceived(userInfo);
}

std::optional<PushKit::Registration> PushKit::registration() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return registration_;
}

std::vector<std::string> PushKit::boundTokens() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return tokens_;
}

std::vector<Value> PushKit::notifications() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return notifications_;
}

void PushKit::reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  registration_.reset();
  delegate_.reset();
  tokens_.clear();
  notifications_.clear();
}

std::string hexFromBytes(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  // Reading bytes as unsigned matters from 0x80 up, where a signed char could give a negative
  // index. 0xAF gives 10 and 15, written as "af".
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Reverses hexFromBytes and also accepts capitals. Odd length or a character that is no hex digit
// gives no value, while empty input gives an empty string.
std::optional<std::string> bytesFromHex(const std::string& hex) {
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  if (hex.size() % 2) return std::nullopt;
  std::string out;
  out.reserve(hex.size() / 2);
  for (size_t i = 0; i < hex.size(); i += 2) {
    int hi = nibble(hex[i]), lo = nibble(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    // For "aF" this is 10 * 16 + 15 = 175, the byte 0xAF.
    out += static_cast<char>(hi * 16 + lo);
  }
  return out;
}

}  // namespace platform
