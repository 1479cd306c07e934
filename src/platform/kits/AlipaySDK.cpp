// The callback of a waiting order is taken out under the lock and run outside it, so a callback
// may pay a new order.
#include "platform/kits/AlipaySDK.h"

#include "platform/Json.h"
#include "platform/PercentEscapes.h"
#include "platform/Trace.h"
#include "platform/kits/KitThread.h"

namespace platform {

// Keeps a record of pay orders and return URLs, and holds one callback for the newest order until
// a result arrives. deliverResult() passes a reported result to that callback, while the two
// process methods read the result from a URL and call the callback they were given. The mutex
// guards the records and the waiting callback; parsing and callbacks run outside it.
AlipaySDK& AlipaySDK::defaultService() {
  static AlipaySDK service;
  return service;
}

void AlipaySDK::payOrder(std::optional<std::string> orderString, std::optional<std::string> scheme,
                         CompletionBlock callback) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    orders_.push_back({std::move(orderString), std::move(scheme)});
    // The callback of an earlier order is discarded uncalled here, though that order stays in the
    // record.
    pending_ = std::move(callback);
  }
  // The order is waiting now: an events feed may report its result after this line.
  trace("alipay-order", "");
}

bool AlipaySDK::processOrderWithPaymentResult(const std::string& url, CompletionBlock callback) {
  auto result = resultFromReturnURL(url);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    processed_.push_back(url);
    // A later deliverResult() then finds nothing waiting. An unreadable URL is still recorded but
    // leaves the order waiting.
    if (result) pending_ = nullptr;
  }
  if (!result) return false;
  if (callback) callback(*result);
  return true;
}

bool AlipaySDK::processAuthResult(const std::string& url, CompletionBlock callback) {
  auto result = resultFromReturnURL(url, "platformapi");
  {
    std::lock_guard<std::mutex> lock(mutex_);
    processed_.push_back(url);
  }
  if (!result) return false;
  if (callback) callback(*result);
  return true;
}

bool AlipaySDK::deliverResult(const Value& result) {
  CompletionBlock callback;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!pending_) return false;
    callback = std::move(pending_);
    // A moved-from std::function has an unspecified state, so it is emptied explicitly for the
    // next pending check.
    pending_ = nullptr;
  }
  // Capturing locals by reference works because this call waits for the task. The mutex must be
  // free by now: a callback calling payOrder() would block on it from the kits' thread while this
  // thread waits.
  runOnKitThread([&callback, &result] { callback(result); });
  return true;
}

// An order placed with an empty callback does not count as pending.
bool AlipaySDK::hasPendingOrder() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<bool>(pending_);
}

std::vector<AlipaySDK::PayOrder> AlipaySDK::payOrders() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return orders_;
}

std::vector<std::string> AlipaySDK::processedURLs() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return processed_;
}

void AlipaySDK::reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  orders_.clear();
  processed_.clear();
  pending_ = nullptr;
}

std::string AlipaySDK::returnURL(const std::string& scheme, const Value& result) {
  // Escaped strictly, so that the JSON's "&", "=" and "?" cannot be read as URL syntax.
  return scheme + "://safepay/?" +
         CFURLCreateStringByAddingPercentEscapes(writeJson(result), "", "!*'();:@&=+$,/?");
}

std::optional<Value> AlipaySDK::resultFromReturnURL(const std::string& url,
                                                    const std::string& host) {
  const std::string kMarker = "://" + host + "/?";
  auto at = url.find(kMarker);
  // A match at 0 means there is no scheme. For scheme "shop" and host "safepay" the match is at 4
  // and the marker is 12 long, so the result text starts at 16.
  if (at == std::string::npos || at == 0) return std::nullopt;
  auto text = stringByReplacingPercentEscapesUsingEncoding(url.substr(at + kMarker.size()));
  if (!text) return std::nullopt;
  auto value = parseJson(*text);
  if (!value || !value->isDictionary()) return std::nullopt;
  return value;
}

}  // namespace platform
