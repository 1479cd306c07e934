// Everything here runs on the main thread; the clients' reports are moved there first. Each
// route disables the navigation item's buttons until its client reports; the mended rules (see
// the header) keep the page's markers to the service's own pages and leave the player a way out
// when a report never comes.
#include "payment/VMPaymentViewController.h"

#include <cstdlib>

#include "payment/VMPaymentConfig.h"
#include "payment/VMPaymentLoadingView.h"
#include "payment/VMPaymentLogger.h"
#include "payment/VMPaymentMarkers.h"
#include "platform/Dispatch.h"
#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/NSBundle.h"
#include "platform/NSNotificationCenter.h"
#include "platform/NSURL.h"
#include "platform/PercentEscapes.h"
#include "platform/Plist.h"
#include "platform/Trace.h"
#include "platform/UIAlertView.h"
#include "platform/URLParts.h"
#include "platform/kits/AlipaySDK.h"

using platform::CGRect;
using platform::UIColor;
using platform::UIFont;

namespace {

// Shows the recharge page in a web view, turns the marker addresses it asks for into payments and
// reports the outcome to the delegate. webViewShouldStartLoadWithRequest is the gate: a marker
// from an accepted page either closes the controller or starts one of the two routes. A route sets
// waiting_ before it calls its client, and reportArrived clears it when the report comes, so one
// payment runs at a time. The status collects in code_, which cancelPayment reads when it closes
// and reports. willEnterForeground covers a client that returns without a report.
const char kClass[] = "VMPaymentViewController";

// A styling text: none when absent or empty.
std::optional<std::string> styleText(const platform::Value& styling, const char* key) {
  auto text = styling.stringFor(key);
  if (!text || text->empty()) return std::nullopt;
  return text;
}

// The platform's float reading of a text: leading blanks, then the longest number; 0 without.
double floatValue(const std::string& text) {
  return std::strtod(text.c_str(), nullptr);
}

// A missing address matches nothing, so an unset requestURL_ or alipayCallbackURL_ adds no
// accepted origin.
bool sameOriginAs(const std::string& a, const std::optional<std::string>& b) {
  return b && platform::sameOrigin(a, *b);
}

}  // namespace

VMPaymentViewController::VMPaymentViewController() = default;

VMPaymentViewController::~VMPaymentViewController() {
  // The observer and the timer hold weak references and so do not keep the controller alive; they
  // are taken off here so that neither stays registered after it.
  if (foregroundObserver_)
    platform::NSNotificationCenter::defaultCenter().removeObserver(foregroundObserver_);
  if (foregroundTimer_) platform::RunLoop::main().cancelTimer(*foregroundTimer_);
}

const platform::Value& VMPaymentViewController::payResultInfoDic() {
  // A table that is not a dictionary, set from outside or still unset, is replaced by the default
  // one. The keys are texts because cancelPayment looks up std::to_string(code_).
  if (!payResultInfoDic_.isDictionary()) {
    payResultInfoDic_ =
        Value::Dictionary{{"0", "支付未完成"}, {"6001", "支付失败"}, {"9000", "支付成功"}};
  }
  return payResultInfoDic_;
}

void VMPaymentViewController::viewDidLoad() {
  UIViewController::viewDidLoad();
  auto v = view();
  v->backgroundColor = UIColor::whiteColor();

  paymentWebView_ = std::make_shared<platform::UIWebView>();
  // The delegate is set before the first loadRequest so that this load already passes through the
  // marker check. shared_from_this needs the controller to be owned by a shared_ptr by the time
  // its view loads.
  paymentWebView_->setDelegate(std::dynamic_pointer_cast<UIWebViewDelegate>(shared_from_this()));
  if (requestURL_) paymentWebView_->loadRequest(*requestURL_);
  paymentWebView_->setDataDetectorTypes(platform::UIDataDetectorTypeNone);
  v->addSubview(paymentWebView_);

  // Stays a default Value when the plist, or its "paymentInterface" dictionary, is missing;
  // buildOwnBar then falls back on the appearance defaults.
  Value styling;
  if (auto path = platform::NSBundle::main().pathForResource("VMPaymentConfig", "plist")) {
    if (auto list = platform::readPlistFile(*path)) {
      if (const Value* ui = list->find("paymentInterface"); ui && ui->isDictionary()) styling = *ui;
    }
  }

  if (showType_ == 1) {
    edgesForExtendedLayout = platform::UIRectEdgeNone;
    extendedLayoutIncludesOpaqueBars = true;
    buildOwnBar(styling);
  } else {
    auto& item = navigationItem();
    item.title = "充值中心";
    // The bar items get a weak target: the controller owns its navigation item, so a strong one
    // would keep the controller alive through its own buttons.
    std::weak_ptr<VMPaymentViewController> self =
        std::static_pointer_cast<VMPaymentViewController>(shared_from_this());
    item.rightBarButtonItem =
        std::make_shared<platform::UIBarButtonItem>("关闭", platform::UIBarButtonItemStyleBordered,
                                                    self, &VMPaymentViewController::cancelPayment);
    item.leftBarButtonItem =
        std::make_shared<platform::UIBarButtonItem>("返回", platform::UIBarButtonItemStyleBordered,
                                                    self, &VMPaymentViewController::backPaymnet);
    if (auto nav = navigationController()) {
      nav->navigationBar()->tintColor = platform::UINavigationBar::appearance().tintColor;
    }
    paymentWebView_->setFrame(v->bounds());
  }
  // A code set before the view loaded is dropped here. From now on a close counts as unfinished
  // until a route or setCode changes it.
  code_ = 0;

  std::weak_ptr<VMPaymentViewController> weak =
      std::static_pointer_cast<VMPaymentViewController>(shared_from_this());
  // The block runs on whichever thread posts the notification, and the weak reference lets the
  // controller go while the observer is still registered.
  foregroundObserver_ = platform::NSNotificationCenter::defaultCenter().addObserverForName(
      platform::UIApplicationWillEnterForegroundNotification, nullptr,
      platform::NSNotificationCenter::Queue::PostingThread, [weak](const platform::Notification&) {
        if (auto self = weak.lock()) self->willEnterForeground();
      });
}

void VMPaymentViewController::buildOwnBar(const Value& styling) {
  auto v = view();
  double w = v->frame().width, h = v->frame().height;

  // Each style starts from a default, mostly the application's appearance settings, and the plist
  // replaces it when its text is usable. A colour text that does not parse leaves the default in
  // place.
  std::optional<UIColor> barColor = platform::UINavigationBar::appearance().barTintColor;
  if (auto t = styleText(styling, "navigationTintColor")) {
    if (auto c = colorWithHexColor(*t)) barColor = c;
  }
  std::optional<UIColor> titleColor =
      platform::UINavigationBar::appearance().titleTextAttributes.foregroundColor;
  if (auto t = styleText(styling, "navigationTitleColor")) {
    if (auto c = colorWithHexColor(*t)) titleColor = c;
  }
  UIFont titleFont = UIFont::boldSystemFontOfSize(17);
  if (auto t = styleText(styling, "navigationTitleFont"))
    titleFont = UIFont::boldSystemFontOfSize(floatValue(*t));
  std::optional<UIColor> buttonColor =
      platform::UITabBarItem::appearance()
          .titleTextAttributesForState(platform::UIControlStateNormal)
          .foregroundColor;
  if (auto t = styleText(styling, "navigationButtonTitleColor")) {
    if (auto c = colorWithHexColor(*t)) buttonColor = c;
  }
  // Stays empty without a plist entry, and makeButton then leaves the button's own font alone.
  std::optional<UIFont> buttonFont;
  if (auto t = styleText(styling, "navigationButtonTitleFont"))
    buttonFont = UIFont::systemFontOfSize(floatValue(*t));

  bar_ = std::make_shared<platform::UIView>(CGRect{0, 0, w, 64});
  if (barColor) bar_->backgroundColor = *barColor;

  // With w = 320 the label runs from x = 70 to 250, between the two buttons of width 70. Its 20
  // above and 44 of height fill the bar's 64, the same 64 the web view is moved down by at the
  // end; change these numbers together.
  titleLabel_ = std::make_shared<platform::UILabel>(CGRect{70, 20, w - 140, 44});
  titleLabel_->text = "充值中心";
  titleLabel_->backgroundColor = UIColor::clearColor();
  if (titleColor) titleLabel_->textColor = *titleColor;
  titleLabel_->font = titleFont;
  titleLabel_->textAlignment = platform::NSTextAlignmentCenter;
  bar_->addSubview(titleLabel_);
  v->addSubview(bar_);

  std::weak_ptr<VMPaymentViewController> self =
      std::static_pointer_cast<VMPaymentViewController>(shared_from_this());
  // Captures the fonts, colours and target by reference, so it may be used only while buildOwnBar
  // runs.
  auto makeButton = [&](CGRect frame, const char* title,
                        void (VMPaymentViewController::*action)()) {
    auto b = std::make_shared<platform::UIButton>(frame);
    b->setTitle(std::string(title), platform::UIControlStateNormal);
    b->addTarget(self, action, platform::UIControlEventTouchUpInside);
    if (buttonFont) b->titleLabel()->font = *buttonFont;
    if (buttonColor) b->setTitleColor(*buttonColor, platform::UIControlStateNormal);
    bar_->addSubview(b);
    return b;
  };
  backButton_ = makeButton({0, 20, 70, 44}, "返回", &VMPaymentViewController::backPaymnet);
  closeButton_ = makeButton({w - 70, 20, 70, 44}, "关闭", &VMPaymentViewController::cancelPayment);

  paymentWebView_->setFrame({0, 64, w, h - 64});
}

void VMPaymentViewController::viewWillAppear(bool animated) {
  UIViewController::viewWillAppear(animated);
}

void VMPaymentViewController::didReceiveMemoryWarning() {
  UIViewController::didReceiveMemoryWarning();
  VMLogError(kClass, "memory warning");
}

void VMPaymentViewController::viewWillTransitionToSize(
    platform::CGSize size, platform::UIViewControllerTransitionCoordinator* c) {
  UIViewController::viewWillTransitionToSize(size, c);
  if (paymentWebView_) paymentWebView_->setFrame({0, 0, size.width, size.height});
  // The own bar stays above the web view's upper part.
  if (bar_ && bar_->superview()) bar_->superview()->bringSubviewToFront(bar_);
}

std::optional<UIColor> VMPaymentViewController::colorWithHexColor(const std::string& text) {
  if (text.size() < 6) return std::nullopt;
  int parts[3];
  // Pair i sits at characters 2i and 2i + 1: "FF8000" gives 255, 128 and 0, so red 1.0, green
  // about 0.5 and blue 0. Characters after the sixth are not read, and a leading "#" fails as a
  // digit and gives none.
  for (int i = 0; i < 3; ++i) {
    int v = 0;
    for (int j = 0; j < 2; ++j) {
      char ch = text[static_cast<size_t>(2 * i + j)];
      int d = ch >= '0' && ch <= '9'   ? ch - '0'
              : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
              : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                       : -1;
      if (d < 0) return std::nullopt;
      v = v * 16 + d;
    }
    parts[i] = v;
  }
  return UIColor::colorWithRed(parts[0] / 255.0, parts[1] / 255.0, parts[2] / 255.0, 1);
}

void VMPaymentViewController::webViewDidStartLoad(platform::UIWebView&) {
  VMLogHigh(kClass, "页面开始加载");
  VMPaymentLoadingView::loadIndicatorView();
}

void VMPaymentViewController::webViewDidFinishLoad(platform::UIWebView&) {
  VMLogHigh(kClass, "页面加载结束");
  VMPaymentLoadingView::removeIndicatorView();
}

void VMPaymentViewController::webViewDidFailLoadWithError(platform::UIWebView&,
                                                          const platform::NSError&) {
  VMLogHigh(kClass, "页面加载失败");
  // A failed load must take the indicator down as well, since webViewDidFinishLoad is not called
  // for it.
  VMPaymentLoadingView::removeIndicatorView();
}

void VMPaymentViewController::loadWebViewWithFinishedURL(const NSURLRequest& request, int status) {
  code_ = status;
  setNavigationButtonsEnabled(true);
  // Clearing the route lets the next payment start and stops the foreground timer. After
  // postURLWhenFinishedPayment the route is already None, so the same report is not counted twice.
  if (waiting_ == Route::Alipay) reportArrived();  // the report came back by URL
  // With another status the current page stays; the code is kept for cancelPayment to report.
  if (status == 9000 && paymentWebView_) paymentWebView_->loadRequest(request);
}

void VMPaymentViewController::backPaymnet() {
  if (paymentWebView_ && paymentWebView_->canGoBack()) {
    paymentWebView_->goBack();
  } else {
    cancelPayment();
  }
}

void VMPaymentViewController::cancelPayment() {
  using Selector = VMPaymentViewControllerDelegate::Selector;
  auto keep = shared_from_this();  // the flow may let go of us while we close
  // The option goes out before the screen closes, the result after it. With code_ 0 the option is
  // 1 and the result text "支付未完成"; with 9000 they are 2 and "支付成功".
  if (auto d = delegate(); d && d->respondsToSelector(Selector::viewControllerPaymentWithOption))
    d->viewControllerPaymentWithOption(payment::optionDictionary(code_ == 0 ? 1 : 2));

  if (showType_ == 1) {
    // The overlay may sit inside a navigation controller's view, so that view is taken off the
    // game first, then the controller's own.
    if (auto nav = navigationController()) {
      if (auto navView = nav->view()) navView->removeFromSuperview();
    }
    view()->removeFromSuperview();
  } else if (showType_ == 2) {
    if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
  } else {
    dismissViewControllerAnimated(true);
  }
  // The overlay of a route still under way would otherwise keep every touch from the game.
  VMPaymentLoadingView::removeIndicatorView();

  Value result = payment::resultDictionary(static_cast<int>(code_));
  // A code without an entry in the table, such as 4000 in the default one, adds no text here; the
  // result still goes out with its number.
  if (const Value* text = payResultInfoDic().find(std::to_string(code_)))
    result.set(messageInfo, *text);
  // The delegate is fetched again because it is held weakly and may have gone while the screen
  // closed.
  if (auto d = delegate(); d && d->respondsToSelector(Selector::didFinishedPaymentWithResult))
    d->didFinishedPaymentWithResult(result);
}

void VMPaymentViewController::setNavigationButtonsEnabled(bool enabled) {
  auto& item = navigationItem();
  // In showType 1 viewDidLoad puts no items here, hence the null checks.
  if (item.leftBarButtonItem) item.leftBarButtonItem->enabled = enabled;
  if (item.rightBarButtonItem) item.rightBarButtonItem->enabled = enabled;
}

bool VMPaymentViewController::webViewShouldStartLoadWithRequest(platform::UIWebView& webView,
                                                                const NSURLRequest& request,
                                                                platform::UIWebViewNavigationType) {
  VMLogDebug(kClass, "<NSURLRequest> { URL: %s }", platform::redactURL(request.url).c_str());
  // Markers are compared unescaped, so a payload whose "+" or "=" was sent as "%2B" or "%3D"
  // reaches the Base64 reader in plain form. An address that cannot be unescaped is not treated as
  // a marker and loads normally.
  auto address = platform::stringByReplacingPercentEscapesUsingEncoding(request.url);
  if (!address) return true;
  const std::string back = payment::backGameURL();
  const std::string alipay = payment::alipayURL();
  const std::string wechat = payment::xqtweixinURL();
  // The back marker must match in full, while the payment markers match as a prefix because their
  // payload follows. rfind with position 0 is a "starts with" test.
  bool isBack = *address == back;
  bool isAlipay = !isBack && address->rfind(alipay, 0) == 0;
  bool isWeChat = !isBack && !isAlipay && address->rfind(wechat, 0) == 0;
  if (!isBack && !isAlipay && !isWeChat) return true;

  auto page = webView.navigationSourceURL();
  if (!currentPageIsTrusted()) {
    VMLogError(kClass, "marker from a page not of the payment service, ignored: %s",
               platform::redactURL(page.value_or("(no page)")).c_str());
    return false;
  }
  if (isBack) {
    // Not held back by routeMayStart: the page can close the screen even while a payment waits for
    // its report.
    cancelPayment();
  } else if (isAlipay) {
    if (routeMayStart("alipay")) alipayWithURLString(*address);
  } else if (routeMayStart("xqtweixin")) {
    xqtweixinpayWithURLString(*address);
  }
  return false;
}

bool VMPaymentViewController::currentPageIsTrusted() const {
  auto page = paymentWebView_ ? paymentWebView_->navigationSourceURL() : std::nullopt;
  // Without a source page there is no origin to compare, so the marker is refused.
  if (!page) return false;
  std::optional<std::string> recharge;
  if (requestURL_) recharge = requestURL_->url;
  return sameOriginAs(*page, recharge) || sameOriginAs(*page, alipayCallbackURL_) ||
         sameOriginAs(*page,
                      payment::successPageURL(VMPaymentConfig::sharedInstance().isSandBox()));
}

bool VMPaymentViewController::routeMayStart(const char* marker) {
  if (waiting_ == Route::None) return true;
  VMLogError(kClass, "%s marker while a payment waits for its result, ignored", marker);
  return false;
}

void VMPaymentViewController::reportArrived() {
  waiting_ = Route::None;
  // The new count tells a foreground timer set before this report that its wait is over, even if
  // another payment has started since.
  ++reports_;
  if (foregroundTimer_) {
    platform::RunLoop::main().cancelTimer(*foregroundTimer_);
    foregroundTimer_.reset();
  }
}

void VMPaymentViewController::willEnterForeground() {
  // A timer already running is left alone, so switching back and forth between applications does
  // not lengthen the wait.
  if (waiting_ == Route::None || foregroundTimer_) return;
  std::weak_ptr<VMPaymentViewController> weak =
      std::static_pointer_cast<VMPaymentViewController>(shared_from_this());
  // Say the count is 4 when the timer starts. A report makes it 5, and the block then returns at
  // the comparison, even if a second payment has set waiting_ again.
  uint64_t seen = reports_;
  foregroundTimer_ = platform::RunLoop::main().addTimer(kForegroundReportWait, 0, [weak, seen] {
    auto self = weak.lock();
    if (!self) return;
    // Cleared before the checks, so that the next return to the foreground can start a new timer
    // whatever this one decides.
    self->foregroundTimer_.reset();
    if (self->waiting_ == Route::None || self->reports_ != seen) return;
    // The client left without a word: give the player the screen back. The route still counts
    // as waiting, so a late report is taken and no second payment starts meanwhile.
    VMLogHigh(kClass, "no payment result after returning to the foreground");
    VMPaymentLoadingView::removeIndicatorView();
    self->setNavigationButtonsEnabled(true);
  });
}

void VMPaymentViewController::alipayWithURLString(const std::string& address) {
  VMPaymentLoadingView::loadIndicatorView();
  VMPaymentLoadingView::showLoadingMessage("正在支付");
  setNavigationButtonsEnabled(false);
  // A payload that does not decode gives none, which goes to the SDK as it is; the route does not
  // stop here.
  auto order = payment::markerPayload(address, payment::alipayURL());
  auto scheme = respondsToUrl();
  // Set before payOrder, so that a report arriving at once finds the route waiting.
  waiting_ = Route::Alipay;
  auto self = std::static_pointer_cast<VMPaymentViewController>(shared_from_this());
  // The callback keeps the view controller until the client reports, on whatever thread.
  platform::AlipaySDK::defaultService().payOrder(order, scheme, [self](const Value& resultDic) {
    platform::dispatchMainAsync([self, resultDic] { self->postURLWhenFinishedPayment(resultDic); });
  });
}

void VMPaymentViewController::postURLWhenFinishedPayment(const Value& resultDic) {
  // Off the main thread the method queues itself there with its own copy of the result and leaves;
  // the controller's state is touched only in the second run.
  if (!platform::RunLoop::main().isMainThread()) {
    auto self = std::static_pointer_cast<VMPaymentViewController>(shared_from_this());
    platform::dispatchMainAsync([self, resultDic] { self->postURLWhenFinishedPayment(resultDic); });
    return;
  }
  // The result may already have come back by URL and cleared the route, so it is counted only
  // while Alipay still waits.
  if (waiting_ == Route::Alipay) reportArrived();
  setNavigationButtonsEnabled(true);
  using Selector = VMPaymentViewControllerDelegate::Selector;
  // code_ is not changed here. The delegate gets the raw result, and the status comes back through
  // loadWebViewWithFinishedURL.
  if (auto d = delegate(); d && d->respondsToSelector(Selector::didWebFinishedPaymentWithDic))
    d->didWebFinishedPaymentWithDic(resultDic);
}

std::optional<std::string> VMPaymentViewController::respondsToUrl() const {
  // Handed to Alipay as the scheme by which its client opens this application again.
  return platform::NSBundle::main().firstURLScheme();
}

void VMPaymentViewController::xqtweixinpayWithURLString(const std::string& address) {
  setNavigationButtonsEnabled(false);
  auto text = payment::markerPayload(address, payment::xqtweixinURL());
  // An undecodable payload or one that is not an object becomes an empty dictionary. The members
  // below are then none, and the client is still started.
  Value order = payment::weChatPayOrder(text);
  // The order carries its signature: the console copies leave it out.
  Value shown = order;
  // Replaced in the logged copy only; setSign below still needs the real signature from the order.
  if (shown.find("sign")) shown.set("sign", "…");
  NSLog("%s", !text                         ? "(null)"
              : order.dictionary()->empty() ? text->c_str()
                                            : platform::writeJson(shown).c_str());
  // An absent or null member gives none, a text is passed unchanged, and another kind, such as an
  // amount sent as a number, is turned into text.
  auto member = [&order](const char* key) -> std::optional<std::string> {
    const Value* v = order.find(key);
    if (!v || v->isNull()) return std::nullopt;
    if (v->string()) return *v->string();
    return v->asString();
  };
  auto client = platform::WeChatPayMerchantClient::create();
  client->setOrderNo(member("mhtOrderNo"));
  client->setOrderName(member("mhtOrderName"));
  client->setOrderDetail(member("mhtOrderDetail"));
  client->setOrderAmount(member("mhtOrderAmt"));
  NSLog("Amount:%s", member("mhtOrderAmt").value_or("(null)").c_str());
  client->setNotifyUrl(member("notifyUrl"));
  client->setPayChannelType(member("payChannelType"));
  client->setReturnScheme(std::string(payment::xqtweixinURLScheme));
  client->setConsumerId(member("consumerId"));
  client->setSign(member("sign"));
  client->setSuperId(member("superid"));
  client->setDelegate(std::dynamic_pointer_cast<WeChatPayResultDelegate>(shared_from_this()));
  NSLog("%s", platform::writeJson(shown).c_str());
  // Set before startPaying for the same reason as in the Alipay route: the report must find its
  // route waiting.
  waiting_ = Route::WeChatPay;
  client->startPaying(shared_from_this());
}

void VMPaymentViewController::weChatPayResult(const std::string& result) {
  if (!platform::RunLoop::main().isMainThread()) {
    auto self = std::static_pointer_cast<VMPaymentViewController>(shared_from_this());
    platform::dispatchMainAsync([self, result] { self->weChatPayResult(result); });
    return;
  }
  NSLog("xqt pay result:%s", result.c_str());
  // Checked by route, so a late WeChat Pay report does not end the wait of an Alipay payment.
  if (waiting_ == Route::WeChatPay) reportArrived();
  // The client reports in words, and success is this exact text. Other results go to the player as
  // they are in the alert.
  if (result == "支付成功") {
    std::string page = payment::successPageURL(VMPaymentConfig::sharedInstance().isSandBox());
    // This route does not pass through loadWebViewWithFinishedURL, so the success code is set by
    // hand; a later close then reports 9000.
    code_ = 9000;
    setNavigationButtonsEnabled(true);
    // The address is the one currentPageIsTrusted accepts, so the success page's own back marker
    // can close the screen.
    if (paymentWebView_) paymentWebView_->loadRequest(NSURLRequest::requestWithURL(page));
    return;
  }
  // The empty delegate means the alert's button calls nothing here; it just informs the player.
  auto alert = std::make_shared<platform::UIAlertView>(
      std::string("提示"), result, std::weak_ptr<platform::UIAlertViewDelegate>(),
      std::string("确定"));
  alert->show();
  // The result code stays; the buttons come back so the player is not left without a way out.
  setNavigationButtonsEnabled(true);
}
