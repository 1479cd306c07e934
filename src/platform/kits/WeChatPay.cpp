// One waiting payment at a time: starting another takes the place of the one still waiting, as
// the aggregator's screens show only one payment.
#include "platform/kits/WeChatPay.h"

#include <atomic>

#include "platform/Trace.h"

namespace platform {

namespace {
struct Kit {
  std::mutex mutex;
  std::shared_ptr<WeChatPayMerchantClient> waiting;
  std::vector<std::shared_ptr<WeChatPayMerchantClient>> started;
};
Kit& kit() {
  static Kit k;
  return k;
}
std::atomic<int> foregroundCount{0};
}  // namespace

std::shared_ptr<WeChatPayMerchantClient> WeChatPayMerchantClient::create() {
  return std::shared_ptr<WeChatPayMerchantClient>(new WeChatPayMerchantClient());
}

void WeChatPayMerchantClient::startPaying(const std::shared_ptr<UIViewController>&) {
  started_ = true;
  {
    auto& k = kit();
    std::lock_guard<std::mutex> lock(k.mutex);
    k.waiting = shared_from_this();
    k.started.push_back(k.waiting);
  }
  // The payment is waiting now: an events feed may report its result after this line.
  trace("wechatpay-order", "");
}

bool WeChatPayMerchantClient::deliverResult(const std::string& text) {
  std::shared_ptr<WeChatPayMerchantClient> client;
  {
    auto& k = kit();
    std::lock_guard<std::mutex> lock(k.mutex);
    client = std::move(k.waiting);
    k.waiting.reset();
  }
  if (!client) return false;
  if (auto delegate = client->delegate_.lock()) delegate->weChatPayResult(text);
  return true;
}

bool WeChatPayMerchantClient::hasPendingPayment() {
  auto& k = kit();
  std::lock_guard<std::mutex> lock(k.mutex);
  return static_cast<bool>(k.waiting);
}

std::vector<std::shared_ptr<WeChatPayMerchantClient>> WeChatPayMerchantClient::startedClients() {
  auto& k = kit();
  std::lock_guard<std::mutex> lock(k.mutex);
  return k.started;
}

void WeChatPayMerchantClient::reset() {
  auto& k = kit();
  std::lock_guard<std::mutex> lock(k.mutex);
  k.waiting.reset();
  k.started.clear();
}

void WeChatPayPlugin::applicationWillEnterForeground() {
  ++foregroundCount;
}
int WeChatPayPlugin::foregroundNotices() {
  return foregroundCount.load();
}
void WeChatPayPlugin::reset() {
  foregroundCount = 0;
}

}  // namespace platform
