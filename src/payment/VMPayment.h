// The payment flow: asks the payment configuration service which recharge pages to open, builds
// the page address from the reply and the order, shows the recharge centre, and passes its
// outcome on to the payment target. For Alipay it also posts the result back through the page.
//
// Every payment ends for its target with exactly one didFinishedPayment: after a failed
// configuration request (or a reply it cannot use), after the page closes, or when a new
// payment starts before this one ended. A payment that ends while its page is shown takes the
// page away without the page's own reports.
//
// The class entry points keep their platform names; the instance operations that share a name
// with one drop the "WithTarget" part (beginPayment, beginGameListPayment, beginCPPayment).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "payment/VMPaymentConfig.h"
#include "payment/VMPaymentDelegate.h"
#include "payment/VMPaymentObject.h"
#include "payment/VMPaymentViewController.h"
#include "platform/NSURLConnection.h"
#include "platform/Value.h"

class VMPayment : public VMPaymentViewControllerDelegate,
                  public platform::NSURLConnectionDelegate,
                  public std::enable_shared_from_this<VMPayment> {
 public:
  using Value = platform::Value;

  // Further configuration requests a payment may make for replies that embed the address.
  static constexpr int kMaxFurtherRequests = 5;
  static constexpr double kConfigTimeout = 5;     // seconds, scaled by the HTTP layer
  static constexpr double kPostBackTimeout = 30;  // seconds

  static std::shared_ptr<VMPayment> sharedInstance();
  static void endPayment();
  static void paymentWillEnterForeground();
  // The aggregator plugin takes no incoming URLs: nothing to hand on.
  static void paymentHandleOpenUrl(const std::string& url);
  static void registerCPPaymentSDKWithConfigData(const VMPaymentConfigData& data);
  static void registerPaymentSDKWithConfigData(const VMPaymentConfigData& data);
  static void beginCPPaymentWithTarget(std::weak_ptr<VMPaymentDelegate> target,
                                       const VMPaymentCPData& data);
  static void beginPaymentWithTarget(std::weak_ptr<VMPaymentDelegate> target, long showType,
                                     const Value* data);
  static void beginGameListPaymentWithTarget(std::weak_ptr<VMPaymentDelegate> target, long showType,
                                             const Value* data);
  // An Alipay return: host "safepay" (order result) or "platformapi" (authorisation result).
  static void finishPaymentFromURL(const std::string& url);

  VMPayment() = default;

  void beginGamePaymentWithTarget(std::weak_ptr<VMPaymentDelegate> target, long showType,
                                  const Value* data);
  void beginSandBoxPaymentWithTarget(std::weak_ptr<VMPaymentDelegate> target, long showType,
                                     const Value* data);
  void beginGameListPayment(std::weak_ptr<VMPaymentDelegate> target, long showType,
                            const Value* data);
  void beginPayment(std::weak_ptr<VMPaymentDelegate> target, long showType, const Value* data);
  void beginCPPayment(std::weak_ptr<VMPaymentDelegate> target, const VMPaymentCPData& data);

  void requestPaymentURLConfig();
  void requestPaymentURLConfigAgain(const std::string& text);
  void requestURLConnection(const std::string& address);

  void connectionDidReceiveResponse(platform::NSURLConnection& connection,
                                    const platform::NSHTTPURLResponse& response) override;
  void connectionDidReceiveData(platform::NSURLConnection& connection,
                                const std::string& data) override;
  void connectionDidFinishLoading(platform::NSURLConnection& connection) override;
  void connectionDidFailWithError(platform::NSURLConnection& connection,
                                  const platform::NSError& error) override;

  void loadPaymentViewController();
  // The page query: "name=value" items joined by "&", values as they are.
  std::string htmlBodyString() const;
  static std::shared_ptr<platform::UIViewController> requirePresentViewController(
      std::shared_ptr<platform::UIViewController> vc);
  // YES for a text of one character or more only.
  static bool isEmptyObject(const Value* value);

  void postURLWhenFinishedPayment(const Value& resultDic);

  void didWebFinishedPaymentWithDic(const Value& dic) override;
  void didFinishedPaymentWithResult(const Value& result) override;
  void viewControllerPaymentWithOption(const Value& option) override;

  void destoryPayment();

  // The address of an embedding page: from the first "http:" or "https:", whichever comes
  // first, up to the first "';</script>"; none when either is missing or the end comes first.
  static std::optional<std::string> embeddedAddress(const std::string& text);
  // "resultStatus={S};memo={M};result={R}" of an Alipay result dictionary.
  static std::string alipayResultText(const Value& resultDic);

  std::shared_ptr<VMPaymentDelegate> paymentDelegate() const { return paymentDelegate_.lock(); }
  void setPaymentDelegate(std::weak_ptr<VMPaymentDelegate> d) { paymentDelegate_ = std::move(d); }
  long resultStatus() const { return resultStatus_; }
  void setResultStatus(long s) { resultStatus_ = s; }
  const std::shared_ptr<platform::UIWindow>& paymentWindow() const { return paymentWindow_; }
  void setPaymentWindow(std::shared_ptr<platform::UIWindow> w) { paymentWindow_ = std::move(w); }
  const std::shared_ptr<VMPaymentViewController>& paymentViewController() const {
    return paymentViewController_;
  }
  void setPaymentViewController(std::shared_ptr<VMPaymentViewController> vc) {
    paymentViewController_ = std::move(vc);
  }
  const std::optional<std::string>& paymentURLKey() const { return paymentURLKey_; }
  void setPaymentURLKey(std::optional<std::string> k) { paymentURLKey_ = std::move(k); }
  const std::shared_ptr<VMPaymentObject>& paymentObject() const { return paymentObject_; }
  void setPaymentObject(std::shared_ptr<VMPaymentObject> o) { paymentObject_ = std::move(o); }
  const std::optional<Value>& configDic() const { return configDic_; }
  void setConfigDic(std::optional<Value> d) { configDic_ = std::move(d); }
  long showType() const { return showType_; }
  void setShowType(long t) { showType_ = t; }
  const std::shared_ptr<VMPaymentCPData>& paymentCPData() const { return paymentCPData_; }
  void setPaymentCPData(std::shared_ptr<VMPaymentCPData> d) { paymentCPData_ = std::move(d); }

  // Whether a payment is under way: started and not yet ended for its target.
  bool paymentUnderWay() const { return stage_ != Stage::Ended; }

 private:
  enum class Stage { Ended, Requesting, PageShown };
  static void finishPaymentFromURLBlock(const Value& resultDic);
  void start(std::weak_ptr<VMPaymentDelegate> target);
  // Ends the payment under way with {code, text}: no further reply of its request counts, the
  // overlay goes, a page still shown goes without its reports, and the target is told.
  void failPayment(int code = -1);
  void endEarlierPayment();
  void reportFinished(const std::weak_ptr<VMPaymentDelegate>& target, const Value& result);
  bool isCurrent(const platform::NSURLConnection& connection) const {
    return connection_ && connection_.get() == &connection;
  }

  std::weak_ptr<VMPaymentDelegate> paymentDelegate_;
  long resultStatus_ = 0;
  std::shared_ptr<platform::UIWindow> paymentWindow_;
  std::shared_ptr<VMPaymentViewController> paymentViewController_;
  std::optional<std::string> paymentURLKey_;
  std::shared_ptr<VMPaymentObject> paymentObject_;
  std::optional<Value> configDic_;
  long showType_ = 0;
  std::shared_ptr<VMPaymentCPData> paymentCPData_;

  Stage stage_ = Stage::Ended;
  std::shared_ptr<platform::NSURLConnection> connection_;  // the request under way, to cancel it
  std::string body_;
  int requests_ = 0;  // configuration requests of this payment
};
