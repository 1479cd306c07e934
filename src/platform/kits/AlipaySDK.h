// Stand-in for the mobile-payment client for Alipay: it records the pay orders it is given and
// reports a result only when told to (the host's "alipay-result" event), from the kits' thread
// (KitThread.h), as the real client may. Its return URL is SCHEME://safepay/?RESULT, RESULT being
// the percent-encoded result JSON ({"resultStatus": ..., "memo": ..., "result": ...}).
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/Value.h"

namespace platform {

class AlipaySDK {
 public:
  // Gets the result dictionary; may run on any thread.
  using CompletionBlock = std::function<void(const Value& resultDic)>;

  static AlipaySDK& defaultService();

  // Pay-order: the order text and the return scheme as given (either may be absent). The
  // callback waits for a report; a new order replaces one still waiting.
  void payOrder(std::optional<std::string> orderString, std::optional<std::string> scheme,
                CompletionBlock callback);
  // The order result carried by a return URL goes to `callback` on the calling thread; the order
  // waiting for a report counts as reported. False (nothing called) when the URL is not a return
  // URL of this form or its result is not a JSON object.
  bool processOrderWithPaymentResult(const std::string& url, CompletionBlock callback);
  // The authorisation result of a return URL SCHEME://platformapi/?RESULT, to `callback`.
  bool processAuthResult(const std::string& url, CompletionBlock callback);

  // The kit's report: hands `result` to the waiting order's callback on the kits' thread and
  // returns once that callback has run. False when no order waits.
  bool deliverResult(const Value& result);
  bool hasPendingOrder() const;

  // What the client was given, in order.
  struct PayOrder {
    std::optional<std::string> orderString;
    std::optional<std::string> scheme;
  };
  std::vector<PayOrder> payOrders() const;
  std::vector<std::string> processedURLs() const;
  void reset();

  // SCHEME://safepay/?RESULT for a result dictionary.
  static std::string returnURL(const std::string& scheme, const Value& result);
  // The result dictionary of a return URL (SCHEME://HOST/?RESULT); none when it is not of
  // that form.
  static std::optional<Value> resultFromReturnURL(const std::string& url,
                                                  const std::string& host = "safepay");

 private:
  mutable std::mutex mutex_;
  std::vector<PayOrder> orders_;
  std::vector<std::string> processed_;
  CompletionBlock pending_;
};

}  // namespace platform
