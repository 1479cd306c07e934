// The recharge centre: a web view showing the platform's recharge page ("充值中心") with a back
// button "返回" and a close button "关闭", shown in one of three ways (showType: 0 inside a
// navigation controller of its own, presented; 2 pushed onto the top navigation controller;
// 1 its view laid over the game with a bar of its own). The page's markers start the two payment
// routes, Alipay and WeChat Pay. The close reports the option dictionary, then the result
// dictionary, to the delegate (the payment flow).
//
// The page markers count only while the web view's current page is one of the payment
// service's own: on the origin of the recharge page (requestURL), of the Alipay post-back page
// (alipayCallbackURL) or of the WeChat-pay success page. While a route waits for its client's
// report, further payment markers are ignored.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "payment/VMPaymentDelegate.h"
#include "platform/RunLoop.h"
#include "platform/UIButton.h"
#include "platform/UIKit.h"
#include "platform/UINavigationController.h"
#include "platform/UIViewController.h"
#include "platform/UIWebView.h"
#include "platform/Value.h"
#include "platform/kits/WeChatPay.h"

class VMPaymentViewController : public platform::UIViewController,
                                public platform::UIWebViewDelegate,
                                public platform::WeChatPayResultDelegate {
 public:
  using NSURLRequest = platform::NSURLRequest;
  using Value = platform::Value;

  // How long a route may stay without its client's report once the application is back in the
  // foreground, before the player gets the screen back.
  static constexpr double kForegroundReportWait = 3.0;

  VMPaymentViewController();
  ~VMPaymentViewController() override;
  std::string className() const override { return "VMPaymentViewController"; }

  const std::optional<NSURLRequest>& requestURL() const { return requestURL_; }
  void setRequestURL(std::optional<NSURLRequest> r) { requestURL_ = std::move(r); }
  std::shared_ptr<VMPaymentViewControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<VMPaymentViewControllerDelegate> d) { delegate_ = std::move(d); }
  long showType() const { return showType_; }
  void setShowType(long t) { showType_ = t; }
  // The address of the service page that Alipay results are posted to ("alipay_callback_url").
  const std::optional<std::string>& alipayCallbackURL() const { return alipayCallbackURL_; }
  void setAlipayCallbackURL(std::optional<std::string> url) { alipayCallbackURL_ = std::move(url); }
  const std::shared_ptr<platform::UIWebView>& paymentWebView() const { return paymentWebView_; }
  long code() const { return code_; }
  void setCode(long c) { code_ = c; }
  // The result text table: 0 "支付未完成", 6001 "支付失败", 9000 "支付成功"; built on first read.
  const Value& payResultInfoDic();
  void setPayResultInfoDic(Value table) { payResultInfoDic_ = std::move(table); }

  // The payment flow's hand-back of an Alipay result: the status becomes the result code, the
  // navigation buttons come back, and with 9000 the post-back request loads.
  void loadWebViewWithFinishedURL(const NSURLRequest& request, int status);

  // "返回": one page back in the page's history, else the close.
  void backPaymnet();
  // "关闭" and the back-to-game marker.
  void cancelPayment();

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void didReceiveMemoryWarning() override;
  void viewWillTransitionToSize(platform::CGSize size,
                                platform::UIViewControllerTransitionCoordinator* c) override;

  bool webViewShouldStartLoadWithRequest(platform::UIWebView& webView, const NSURLRequest& request,
                                         platform::UIWebViewNavigationType type) override;
  void webViewDidStartLoad(platform::UIWebView& webView) override;
  void webViewDidFinishLoad(platform::UIWebView& webView) override;
  void webViewDidFailLoadWithError(platform::UIWebView& webView,
                                   const platform::NSError& error) override;

  // Six hexadecimal digits, RRGGBB; none for a shorter text or a pair that is not hexadecimal
  // (the caller then takes its default colour).
  static std::optional<platform::UIColor> colorWithHexColor(const std::string& text);

  // The routes.
  void alipayWithURLString(const std::string& address);
  void postURLWhenFinishedPayment(const Value& resultDic);
  std::optional<std::string> respondsToUrl() const;
  void xqtweixinpayWithURLString(const std::string& address);
  void weChatPayResult(const std::string& result) override;

  // The overlay mode's own bar and its parts (none in the other modes).
  const std::shared_ptr<platform::UIView>& navigationBarView() const { return bar_; }
  const std::shared_ptr<platform::UILabel>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<platform::UIButton>& backButton() const { return backButton_; }
  const std::shared_ptr<platform::UIButton>& closeButton() const { return closeButton_; }

 private:
  enum class Route { None, Alipay, WeChatPay };
  void setNavigationButtonsEnabled(bool enabled);
  // Whether the web view's current page is one of the payment service's own.
  bool currentPageIsTrusted() const;
  // A route may start: none waits for its report.
  bool routeMayStart(const char* marker);
  void reportArrived();
  void willEnterForeground();
  void buildOwnBar(const Value& styling);

  std::optional<NSURLRequest> requestURL_;
  std::weak_ptr<VMPaymentViewControllerDelegate> delegate_;
  long showType_ = 0;
  std::optional<std::string> alipayCallbackURL_;
  std::shared_ptr<platform::UIWebView> paymentWebView_;
  long code_ = 0;
  Value payResultInfoDic_;

  std::shared_ptr<platform::UIView> bar_;
  std::shared_ptr<platform::UILabel> titleLabel_;
  std::shared_ptr<platform::UIButton> backButton_;
  std::shared_ptr<platform::UIButton> closeButton_;

  Route waiting_ = Route::None;
  uint64_t reports_ = 0;  // client reports so far; the foreground watch compares counts
  uint64_t foregroundObserver_ = 0;
  std::optional<platform::RunLoop::TimerId> foregroundTimer_;
};
