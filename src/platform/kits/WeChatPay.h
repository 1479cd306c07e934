// Stand-ins for the payment aggregator's WeChat-pay merchant client and its plugin. A client
// records the values set on it, in order, and, once started, waits for the host's
// "wechatpay-result" event, whose text goes to its result delegate. The plugin counts the
// application's foreground notices.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

class UIViewController;

class WeChatPayResultDelegate {
 public:
  virtual ~WeChatPayResultDelegate() = default;
  // At most one report per started payment: "支付成功" on success, another text otherwise.
  virtual void weChatPayResult(const std::string& result) = 0;
};

class WeChatPayMerchantClient : public std::enable_shared_from_this<WeChatPayMerchantClient> {
 public:
  using Text = std::optional<std::string>;

  static std::shared_ptr<WeChatPayMerchantClient> create();

  void setOrderNo(Text v) { set("orderNo", std::move(v)); }
  void setOrderName(Text v) { set("orderName", std::move(v)); }
  void setOrderDetail(Text v) { set("orderDetail", std::move(v)); }
  void setOrderAmount(Text v) { set("orderAmount", std::move(v)); }
  void setNotifyUrl(Text v) { set("notifyUrl", std::move(v)); }
  void setPayChannelType(Text v) { set("payChannelType", std::move(v)); }
  void setReturnScheme(Text v) { set("returnScheme", std::move(v)); }
  void setConsumerId(Text v) { set("consumerId", std::move(v)); }
  void setSign(Text v) { set("sign", std::move(v)); }
  void setSuperId(Text v) { set("superId", std::move(v)); }
  void setDelegate(std::weak_ptr<WeChatPayResultDelegate> d) { delegate_ = std::move(d); }

  // Start-paying from a view controller: the kit keeps the client until it reports.
  void startPaying(const std::shared_ptr<UIViewController>& from);

  // The values in the order they were set (name, value).
  const std::vector<std::pair<std::string, Text>>& values() const { return values_; }
  bool started() const { return started_; }

  // The kit's report: the text goes to the delegate of the client started last and still
  // waiting, on the calling thread. False when none waits.
  static bool deliverResult(const std::string& text);
  static bool hasPendingPayment();
  // Every client started, in order.
  static std::vector<std::shared_ptr<WeChatPayMerchantClient>> startedClients();
  static void reset();

 private:
  WeChatPayMerchantClient() = default;
  void set(const char* name, Text v) { values_.emplace_back(name, std::move(v)); }

  std::vector<std::pair<std::string, Text>> values_;
  std::weak_ptr<WeChatPayResultDelegate> delegate_;
  bool started_ = false;
};

class WeChatPayPlugin {
 public:
  // The application returns to the foreground.
  static void applicationWillEnterForeground();
  static int foregroundNotices();
  static void reset();
};

}  // namespace platform
