/*
 * Runs one payment at a time through a shared instance: it fetches a configuration, opens the
 * payment page named there and reports one result to a weakly held delegate. A begin call ends any
 * payment under way, then posts for the configuration; a reply that is no JSON dictionary may
 * instead name the next address to ask. The page gets the order as its query string, and an Alipay
 * result is posted back through it. The stage runs Requesting, PageShown, Ended, and guards each
 * report, so a late callback cannot finish a payment twice.
 */
#include "payment/VMPayment.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "engine/base64.h"
#include "payment/VMPaymentLoadingView.h"
#include "payment/VMPaymentLogger.h"
#include "platform/Dispatch.h"
#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/NSURL.h"
#include "platform/PercentEscapes.h"
#include "platform/RunLoop.h"
#include "platform/Trace.h"
#include "platform/UIKit.h"
#include "platform/UINavigationController.h"
#include "platform/URLParts.h"
#include "platform/kits/AlipaySDK.h"
#include "platform/kits/WeChatPay.h"

namespace {

const char kClass[] = "VMPayment";

// The first three are alternative keys into the configuration reply: the begin call stores one in
// paymentURLKey_, which selects the page to open and, for cpActionURL, the set of query items. The
// callback key is read for each kind of payment, and the version goes out as the query's "ver".
const char* const actionUrl = "actionurl";
const char* const gamelistURL = "other_game_url";
const char* const cpActionURL = "cp_actionurl";
const char* const alipayCallBackURL = "alipay_callback_url";
const char* const paymentSDKVersion = "1.0.6";

// Hands out the slot itself, not a copy of the pointer, so endPayment can empty it and the next
// sharedInstance call fills it again.
std::shared_ptr<VMPayment>& sharedSlot() {
  static std::shared_ptr<VMPayment> instance;
  return instance;
}

// NSString/NSNumber integerValue: a number's integer part, a text's leading integer (0 if none,
// saturated at the 64-bit limits); none for anything else.
std::optional<long long> integerValue(const platform::Value& v) {
  // A real number loses its fraction toward zero (3.9 gives 3, -3.9 gives -3), a text keeps its
  // leading digits ("12abc" gives 12), and a null, array or dictionary gives none, which callers
  // can tell from 0.
  if (v.isBool() || v.isInteger()) return v.asInteger();
  if (v.isReal()) {
    double d = v.asDouble();
    // Only NaN differs from itself; it must be caught here because it passes both range checks
    // below and converting it to an integer is undefined.
    if (d != d) return 0;
    // The bounds lie just inside the 64-bit limits (about 9.22e18), so the cast below never sees a
    // value it cannot represent.
    if (d >= 9.2e18) return LLONG_MAX;
    if (d <= -9.2e18) return LLONG_MIN;
    return static_cast<long long>(d);
  }
  if (const std::string* s = v.string()) {
    errno = 0;
    char* end = nullptr;
    long long n = std::strtoll(s->c_str(), &end, 10);
    if (end == s->c_str()) return 0;
    return n;  // strtoll saturates on overflow
  }
  return std::nullopt;
}

// Clamps instead of wrapping, so a large status keeps its sign: 3000000000 becomes 2147483647,
// where a plain cast would typically give a negative number.
int saturatedInt(long long v) {
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

// A text is returned bare, without the quotes JSON would put round it; other values are written as
// JSON.
std::string describe(const platform::Value& v) {
  if (const std::string* s = v.string()) return *s;
  return platform::writeJson(v, true);
}

// For the log only. The address goes through redactURL first, as it does wherever this code logs
// one; keep to that when adding log lines.
std::string requestDescription(const platform::NSURLRequest& r) {
  return "<NSMutableURLRequest> { URL: " + platform::redactURL(r.url) + " }";
}

std::string responseDescription(const platform::NSHTTPURLResponse& r) {
  return "<NSHTTPURLResponse> { URL: " + platform::redactURL(r.URL) +
         " } { status code: " + std::to_string(r.statusCode) + " }";
}

// A present text member of the configuration reply.
std::optional<std::string> configText(const std::optional<platform::Value>& config,
                                      const char* key) {
  // No configuration yet, a missing key and an empty text all come back as none, so callers have a
  // single failure case to handle.
  if (!config) return std::nullopt;
  auto text = config->stringFor(key);
  if (!text || text->empty()) return std::nullopt;
  return text;
}

}  // namespace

// The Alipay client's callback for a return URL.
void VMPayment::finishPaymentFromURLBlock(const Value& resultDic) {
  // Looks up the shared instance when the result arrives, not when the URL was handed over, so no
  // pointer to a payment is held in between.
  VMLogDebug(kClass, "result = %s", describe(resultDic).c_str());
  sharedInstance()->postURLWhenFinishedPayment(resultDic);
}

// ---- class operations

std::shared_ptr<VMPayment> VMPayment::sharedInstance() {
  // Ownership by shared_ptr is required, not just convenient: the connection and the page get
  // weak_from_this() as their delegate, which is empty for an object no shared_ptr owns.
  auto& slot = sharedSlot();
  if (!slot) slot = std::make_shared<VMPayment>();
  return slot;
}

// Does nothing when no instance exists, rather than creating one just to destroy it. Its members
// are released explicitly first, since another holder of the shared pointer could outlive the
// slot.
void VMPayment::endPayment() {
  auto& slot = sharedSlot();
  if (!slot) return;
  slot->destoryPayment();
  slot.reset();
}

void VMPayment::paymentWillEnterForeground() {
  platform::WeChatPayPlugin::applicationWillEnterForeground();
}

void VMPayment::paymentHandleOpenUrl(const std::string&) {}

void VMPayment::registerCPPaymentSDKWithConfigData(const VMPaymentConfigData& data) {
  // Only the sandbox flag is taken from the data. It is read when the configuration request
  // starts, so register before beginning a payment; it lives in VMPaymentConfig and therefore
  // survives endPayment.
  VMPaymentConfig::sharedInstance().setIsSandBox(data.isSandBox());
}

void VMPayment::registerPaymentSDKWithConfigData(const VMPaymentConfigData& data) {
  registerCPPaymentSDKWithConfigData(data);
}

void VMPayment::beginCPPaymentWithTarget(std::weak_ptr<VMPaymentDelegate> target,
                                         const VMPaymentCPData& data) {
  sharedInstance()->beginCPPayment(std::move(target), data);
}

void VMPayment::beginPaymentWithTarget(std::weak_ptr<VMPaymentDelegate> target, long showType,
                                       const Value* data) {
  sharedInstance()->beginGamePaymentWithTarget(std::move(target), showType, data);
}

void VMPayment::beginGameListPaymentWithTarget(std::weak_ptr<VMPaymentDelegate> target,
                                               long showType, const Value* data) {
  sharedInstance()->beginGameListPayment(std::move(target), showType, data);
}

// The URL's host decides which Alipay operation parses it; a URL that does not parse, has no host
// or has another host is ignored. Both operations share one callback, so an authorisation result
// takes the same path as an order result.
void VMPayment::finishPaymentFromURL(const std::string& url) {
  auto parsed = platform::NSURL::URLWithString(url);
  if (!parsed || !parsed->host()) return;
  // The client may call back from a thread of its own; the flow works on the main thread.
  auto callback = [](const Value& resultDic) {
    // On the main thread the result is handled at once; otherwise the posted block carries its own
    // copy, because the reference is only good during the callback.
    if (platform::RunLoop::main().isMainThread())
      finishPaymentFromURLBlock(resultDic);
    else
      platform::dispatchMainAsync([resultDic] { finishPaymentFromURLBlock(resultDic); });
  };
  auto& alipay = platform::AlipaySDK::defaultService();
  if (*parsed->host() == "safepay") alipay.processOrderWithPaymentResult(url, callback);
  if (*parsed->host() == "platformapi") alipay.processAuthResult(url, callback);
}

// ---- starting a payment

void VMPayment::beginGamePaymentWithTarget(std::weak_ptr<VMPaymentDelegate> target, long showType,
                                           const Value* data) {
  paymentURLKey_ = actionUrl;
  beginPayment(std::move(target), showType, data);
}

void VMPayment::beginSandBoxPaymentWithTarget(std::weak_ptr<VMPaymentDelegate> target,
                                              long showType, const Value* data) {
  beginGamePaymentWithTarget(std::move(target), showType, data);
}

void VMPayment::beginGameListPayment(std::weak_ptr<VMPaymentDelegate> target, long showType,
                                     const Value* data) {
  paymentURLKey_ = gamelistURL;
  beginPayment(std::move(target), showType, data);
}

void VMPayment::beginPayment(std::weak_ptr<VMPaymentDelegate> target, long showType,
                             const Value* data) {
  // Must come before start(), which overwrites the delegate and the stage: the earlier payment's
  // target has to hear its end first. The order data is stored before the request because the
  // page's query is built from it once the reply is in.
  endEarlierPayment();
  showType_ = showType;
  start(std::move(target));
  paymentObject_ = std::make_shared<VMPaymentObject>(data);
  requestPaymentURLConfig();
}

void VMPayment::beginCPPayment(std::weak_ptr<VMPaymentDelegate> target,
                               const VMPaymentCPData& data) {
  endEarlierPayment();
  paymentURLKey_ = cpActionURL;
  // There is no show type parameter here; 0 makes loadPaymentViewController present the page
  // modally in a navigation controller of its own.
  showType_ = 0;
  start(std::move(target));
  paymentCPData_ = std::make_shared<VMPaymentCPData>(data);
  requestPaymentURLConfig();
}

// Resets the state of a new payment, and relies on endEarlierPayment having closed the previous
// one. The delegate is stored first because the debug question just below is already put to it.
void VMPayment::start(std::weak_ptr<VMPaymentDelegate> target) {
  paymentDelegate_ = std::move(target);
  VMPaymentLoadingView::loadIndicatorView();
  VMPaymentLoadingView::showLoadingMessage("启动支付");
  bool debug = false;
  if (auto t = paymentDelegate();
      t && t->respondsToSelector(VMPaymentDelegate::Selector::isDebugPayment))
    debug = t->isDebugPayment();
  // Set before the first log line of the flow, so that line already follows the delegate's choice:
  // 0 when it asks for debugging, 1 when it declines, does not answer or is gone.
  VMPaymentLogger::setDebug(debug ? 0 : 1, "paymentlog");
  VMLogDebug(kClass, "开始支付流程");
  resultStatus_ = 0;
  // The window is chosen now, not when the reply arrives, so the page appears where the payment
  // was started even if the key window changes meanwhile.
  paymentWindow_ = platform::UIApplication::sharedApplication().keyWindow();
  stage_ = Stage::Requesting;
  requests_ = 0;
}

// ---- the configuration request

void VMPayment::requestPaymentURLConfig() {
  VMLogHigh(kClass, "获取配置URL");
  requestURLConnection(VMPaymentConfig::sharedInstance().isSandBox() ? payment::sandboxPaymentURL()
                                                                     : payment::paymentURL());
}

// Takes a reply that was not a JSON dictionary as a page that forwards to another address. Text
// that is not valid UTF-8 is not searched and counts as naming none.
void VMPayment::requestPaymentURLConfigAgain(const std::string& text) {
  VMLogHigh(kClass, "第二次请求支付配置");
  auto address = platform::isValidUTF8(text) ? embeddedAddress(text) : std::nullopt;
  if (!address) {
    VMLogError(kClass, "reply names no configuration address");
    failPayment();
    return;
  }
  // requests_ already includes the first request, so exactly kMaxFurtherRequests more can follow:
  // with a limit of 2, the third request still goes out and a fourth is refused. Without this,
  // pages naming each other would loop for ever.
  if (requests_ > kMaxFurtherRequests) {
    VMLogError(kClass, "too many configuration pages");
    failPayment();
    return;
  }
  requestURLConnection(*address);
}

void VMPayment::requestURLConnection(const std::string& address) {
  VMLogHigh(kClass, "请求URL");
  VMLogDebug(kClass, "%s", platform::redactURL(address).c_str());
  auto request = platform::NSMutableURLRequest::requestWithURL(
      address, platform::NSURLRequestReloadIgnoringLocalAndRemoteCacheData, kConfigTimeout);
  request.setHTTPMethod("POST");
  NSLog("urlRequest:%s", requestDescription(request).c_str());
  // Counting and clearing happen here because the first request and the further ones all pass
  // through, so a reply never begins with bytes left from another.
  ++requests_;
  body_.clear();
  connection_ = platform::NSURLConnection::connectionWithRequest(request, weak_from_this());
}

void VMPayment::connectionDidReceiveResponse(platform::NSURLConnection& connection,
                                             const platform::NSHTTPURLResponse& response) {
  // Each connection callback begins with this test, so one from a connection already cancelled or
  // replaced cannot touch the present payment.
  if (!isCurrent(connection)) return;
  // Only status 400 ends the payment at this point. Other statuses go on to the body, whose
  // content then decides.
  if (response.statusCode == 400) {
    VMLogHigh(kClass, "请求错误:%s", responseDescription(response).c_str());
    failPayment();
    return;
  }
  VMLogHigh(kClass, "请求成功");
}

void VMPayment::connectionDidReceiveData(platform::NSURLConnection& connection,
                                         const std::string& data) {
  // The body may arrive in several pieces; it is parsed only once loading has finished.
  if (isCurrent(connection)) body_ += data;
}

void VMPayment::connectionDidFinishLoading(platform::NSURLConnection& connection) {
  if (!isCurrent(connection)) return;
  // Released before the reply is handled, because handling it may open a new connection in the
  // same member or end the payment, and failPayment would cancel whatever is still held.
  connection_.reset();
  std::string body = std::move(body_);
  // A moved-from string has an unspecified value, so it is emptied explicitly.
  body_.clear();
  VMLogHigh(kClass, "请求数据成功");
  auto json = platform::parseJson(body);
  if (json && json->isDictionary()) {
    configDic_ = std::move(*json);
    loadPaymentViewController();
    return;
  }
  requestPaymentURLConfigAgain(body);
}

void VMPayment::connectionDidFailWithError(platform::NSURLConnection& connection,
                                           const platform::NSError&) {
  if (!isCurrent(connection)) return;
  connection_.reset();
  VMPaymentLoadingView::removeIndicatorView();
  VMLogHigh(kClass, "didFailWithError");
  failPayment();
}

// Cuts out the text from the first "http:" or "https:" up to the quote, semicolon and closing
// script tag that end it. If the address begins at position 3 and the quote stands at 10, the 7
// characters from 3 to 9 are returned.
std::optional<std::string> VMPayment::embeddedAddress(const std::string& text) {
  size_t http = text.find("http:"), https = text.find("https:");
  // npos is the largest size_t, so the minimum picks whichever scheme was found, or the earlier of
  // two, and stays npos only when neither is there.
  size_t begin = std::min(http, https);
  size_t end = text.find("';</script>");
  if (begin == std::string::npos || end == std::string::npos || end < begin) return std::nullopt;
  return text.substr(begin, end - begin);
}

// ---- the page

void VMPayment::loadPaymentViewController() {
  // Builds the page, then shows it by show type: 0 presents it modally, 2 pushes it onto the
  // topmost navigation controller, and other values lay its view over the topmost one. Each
  // failure on the way goes through failPayment, so the target hears of it.
  if (!configDic_) return;
  VMLogHigh(kClass, "加载WebView");
  VMPaymentLoadingView::removeIndicatorView();
  std::string query = htmlBodyString();
  auto page = configText(configDic_, paymentURLKey_.value_or("").c_str());
  if (!page) {
    VMLogError(kClass, "configuration names no page for %s", paymentURLKey_.value_or("").c_str());
    failPayment();
    return;
  }
  std::string address = platform::stringByAddingPercentEscapesUsingEncoding(*page + "?" + query);
  auto request = platform::NSURLRequest::requestWithURL(address);

  auto vc = std::make_shared<VMPaymentViewController>();
  vc->setRequestURL(request);
  vc->setAlipayCallbackURL(configText(configDic_, alipayCallBackURL));
  // The member keeps the controller alive after this method returns, which matters most when only
  // its view is added to another controller's. It also receives the Alipay result later.
  paymentViewController_ = vc;
  vc->setDelegate(weak_from_this());
  vc->setShowType(showType_);

  auto root = paymentWindow_ ? paymentWindow_->rootViewController() : nullptr;
  if (!root) {
    VMLogError(kClass, "no window to show the page in");
    failPayment();
    return;
  }
  if (showType_ == 0) {
    root->presentViewController(std::make_shared<platform::UINavigationController>(vc), true);
  } else if (showType_ == 2) {
    auto top = requirePresentViewController(root);
    auto nav = std::dynamic_pointer_cast<platform::UINavigationController>(top);
    if (!nav) {
      // Nothing to push onto: the payment cannot go on, and its target still hears the end.
      VMLogError(kClass, "no navigation controller to push the page onto");
      failPayment();
      return;
    }
    nav->pushViewController(vc, true);
  } else {
    auto top = requirePresentViewController(root);
    top->view()->addSubview(vc->view());
    top->view()->bringSubviewToFront(vc->view());
  }
  // Set last, so a failure above still counts as Requesting and failPayment does not try to cancel
  // a page that was never shown.
  stage_ = Stage::PageShown;
}

std::shared_ptr<platform::UIViewController> VMPayment::requirePresentViewController(
    std::shared_ptr<platform::UIViewController> vc) {
  while (vc && vc->presentedViewController()) vc = vc->presentedViewController();
  // The end of the presentation chain, which is the controller now on top; the one passed in when
  // it presents nothing, and null for null.
  return vc;
}

// True when there is text to send: a non-empty string. A null pointer, an empty string and a value
// that is not a string give false, and addText then leaves the item out.
bool VMPayment::isEmptyObject(const Value* value) {
  if (!value) return false;
  const std::string* s = value->string();
  return s && !s->empty();
}

// Joins name=value items with "&" and skips the empty ones. With gameId "12", price "6", a null
// source type and nothing else set, the result is "gameId=12&price=6&ver=1.0.6". Values go in
// unescaped here; loadPaymentViewController escapes the finished address.
std::string VMPayment::htmlBodyString() const {
  std::string query;
  auto add = [&query](const char* name, const std::string& value) {
    if (!query.empty()) query += "&";
    query += name;
    query += "=";
    query += value;
  };
  auto addText = [&add](const char* name, const Value& value) {
    if (isEmptyObject(&value)) add(name, *value.string());
  };
  // The key chosen by the begin call decides which order data is read, so an object left from a
  // payment of the other kind is not consulted. A missing object is replaced by a default one.
  if (paymentURLKey_ && *paymentURLKey_ == cpActionURL) {
    VMPaymentCPData none;
    const VMPaymentCPData& cp = paymentCPData_ ? *paymentCPData_ : none;
    add("amount", std::to_string(cp.paymentAmount()));
    add("appId", std::to_string(cp.paymentAppID()));
    auto addOptional = [&add](const char* name, const VMPaymentCPData::Text& text) {
      if (text && !text->empty()) add(name, *text);
    };
    addOptional("accountId", cp.paymentAccountId());
    addOptional("cpOrderId", cp.paymentOrderID());
    addOptional("memo", cp.paymentMemo());
  } else {
    VMPaymentObject none;
    const VMPaymentObject& o = paymentObject_ ? *paymentObject_ : none;
    addText("gameId", o.gameID());
    addText("areaId", o.areaID());
    addText("userId", o.userID());
    addText("roleId", o.roleID());
    addText("price", o.price());
    addText("goodsName", o.goodsName());
    addText("proId", o.productId());
    addText("proName", o.productName());
    addText("memo", o.productMemo());
    // A source type without an integer value (a null marker) leaves the item out.
    if (auto type = integerValue(o.sourceType()); type && *type >= 0)
      add("sourcetype", std::to_string(*type));
  }
  // Added without a condition, so the query is never empty and the "?" put before it is always
  // followed by an item.
  add("ver", paymentSDKVersion);
  return query;
}

// ---- the Alipay post-back

std::string VMPayment::alipayResultText(const Value& resultDic) {
  // A missing member and a null one are written differently, and neither drops its field: status 1
  // without a memo begins "resultStatus={1};memo={(null)}".
  auto member = [&resultDic](const char* key) -> std::string {
    const Value* v = resultDic.find(key);
    if (!v) return "(null)";
    if (v->isNull()) return "<null>";
    return v->asString();
  };
  return "resultStatus={" + member("resultStatus") + "};memo={" + member("memo") + "};result={" +
         member("result") + "}";
}

void VMPayment::postURLWhenFinishedPayment(const Value& resultDic) {
  VMLogHigh(kClass, "支付完成");
  VMLogDebug(kClass, "%s", describe(resultDic).c_str());
  VMPaymentLoadingView::removeIndicatorView();
  const Value* statusValue = resultDic.find("resultStatus");
  // A missing status, or one with no integer value, counts as 0.
  resultStatus_ = statusValue ? integerValue(*statusValue).value_or(0) : 0;
  std::string body = "resultCode=" + cocos2d::base64EncodeString(alipayResultText(resultDic));

  // The result does not go to the delegate from here. The page loads the post-back address with
  // the encoded result as its body, and the payment stays open until the page reports through
  // didFinishedPaymentWithResult.
  auto callback = configText(configDic_, alipayCallBackURL);
  if (!callback) {
    VMLogError(kClass, "configuration names no Alipay post-back page");
    // The page cannot learn the result: the payment ends as a failed one.
    if (stage_ != Stage::Ended) failPayment();
    return;
  }
  auto request = platform::NSMutableURLRequest::requestWithURL(
      *callback, platform::NSURLRequestReloadIgnoringLocalCacheData, kPostBackTimeout);
  request.setHTTPMethod("POST");
  request.setHTTPBody(body);
  if (paymentViewController_)
    paymentViewController_->loadWebViewWithFinishedURL(request, saturatedInt(resultStatus_));
}

// ---- the page's reports

void VMPayment::didWebFinishedPaymentWithDic(const Value& dic) {
  postURLWhenFinishedPayment(dic);
}

void VMPayment::didFinishedPaymentWithResult(const Value& result) {
  if (stage_ != Stage::PageShown) return;  // this payment already ended
  // Ended is set before the delegate is called, so it may start its next payment from inside the
  // report without this one being ended a second time.
  stage_ = Stage::Ended;
  reportFinished(paymentDelegate_, result);
}

void VMPayment::viewControllerPaymentWithOption(const Value& option) {
  // Options are passed on only while the page is up; this leaves the stage as it is, so the page
  // may send several.
  if (stage_ != Stage::PageShown) return;
  if (auto t = paymentDelegate();
      t && t->respondsToSelector(VMPaymentDelegate::Selector::paymentWithOption))
    t->paymentWithOption(option);
}

void VMPayment::reportFinished(const std::weak_ptr<VMPaymentDelegate>& target,
                               const Value& result) {
  // Locking keeps the target alive for the length of the call. One that is gone, or does not
  // answer the selector, simply gets no report.
  if (auto t = target.lock();
      t && t->respondsToSelector(VMPaymentDelegate::Selector::didFinishedPayment))
    t->didFinishedPayment(result);
}

// ---- ending

void VMPayment::failPayment(int code) {
  // Every failure ends here, at whatever stage. Once the payment has ended, a further call still
  // tidies up but reports nothing, so the target hears of one end only.
  if (connection_) {
    connection_->cancel();
    connection_.reset();
  }
  body_.clear();
  VMPaymentLoadingView::removeIndicatorView();
  if (stage_ == Stage::PageShown && paymentViewController_) {
    // The page goes the way it came, without reports of its own.
    auto page = paymentViewController_;
    // The delegate is removed before the cancel; otherwise the page could report its own result in
    // addition to the one sent below. The local copy keeps the page alive while it closes.
    page->setDelegate({});
    page->cancelPayment();
  }
  // Remembered before the stage changes, and the report comes last: a target that begins a new
  // payment from it finds this one already closed.
  bool wasUnderWay = stage_ != Stage::Ended;
  stage_ = Stage::Ended;
  if (wasUnderWay) reportFinished(paymentDelegate_, payment::resultDictionary(code));
}

void VMPayment::endEarlierPayment() {
  if (stage_ == Stage::Ended) return;
  VMLogHigh(kClass, "a new payment replaces the one under way");
  // A page that already has a result ends with it; otherwise the payment failed.
  int code = -1;
  // A code of 0 means the page has no result yet, so -1 stands. A page holding code 5 ends the
  // replaced payment with 5, clamped to int range.
  if (stage_ == Stage::PageShown && paymentViewController_ && paymentViewController_->code() != 0)
    code = saturatedInt(paymentViewController_->code());
  failPayment(code);
}

// Only releases what is held, without cancelling or reporting; failPayment is the way to end a
// payment its target should hear about.
void VMPayment::destoryPayment() {
  paymentWindow_.reset();
  paymentViewController_.reset();
  paymentURLKey_.reset();
  paymentObject_.reset();
  configDic_.reset();
}
