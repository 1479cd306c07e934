// The posted callable holds only a static event name, so posting copies nothing that can dangle.
#include "shell/sdkutil/SDKUtilIOSImp.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <mutex>

#include "engine/Director.h"
#include "payment/VMPayment.h"
#include "payment/VMPaymentConfig.h"
#include "payment/VMPaymentObject.h"
#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/PercentEscapes.h"
#include "platform/kits/ShareKit.h"

namespace {
// Relays short messages to script events and carries out the payment and share requests that
// scripts send as JSON text. Both kinds of request go through requestObject and end without an
// event when the text is no JSON object. A payment becomes an order dictionary, and the shared
// instance is passed along as its target; the target's callbacks, paymentWithOption and
// didFinishedPayment, then report the outcome through sendMessage. That method looks the message
// up in the relay table and queues the event for the engine's thread.
struct RelayRow {
  const char* message;
  const char* event;
};
// Messages match by exact, case-sensitive text, so a spelling such as "LoginDataRefesh" must stay
// the same here and at its sender. The events are string literals, which live as long as the
// program; sendMessage relies on that when it posts the bare pointer.
constexpr RelayRow kRelayTable[] = {
    {"OnGiveUp", "pay_give_up"},
    {"OnWindowFocus", "on_window_focus"},
    {"OnFailure", "pay_failure"},
    {"OnSuccess", "pay_success"},
    {"VideoFinish", "play_video_end"},
    {"mmComeToForeground", "mm_come_to_foreground"},
    {"mmComeToBackground", "mm_come_to_background"},
    {"LoginDataRefesh", "login_data_refesh"},
    {"PushMessage", "push_message"},
};
}  // namespace

std::shared_ptr<SDKUtilIOSImp> SDKUtilIOSImp::sharedPointer() {
  // The lock covers both the creation and the copy of the pointer, so threads calling sendMessage
  // at the same time get one instance.
  static std::mutex lock;
  static std::shared_ptr<SDKUtilIOSImp> instance;
  std::lock_guard<std::mutex> guard(lock);
  if (!instance) instance = std::make_shared<SDKUtilIOSImp>();
  return instance;
}

SDKUtilIOSImp& SDKUtilIOSImp::sharedInstance() {
  // The temporary pointer is gone after this line, but the static one in sharedPointer keeps the
  // object alive, so the reference stays valid.
  return *sharedPointer();
}

const char* SDKUtilIOSImp::eventForMessage(const std::string& message) {
  for (const auto& row : kRelayTable)
    if (message == row.message) return row.event;
  return nullptr;
}

void SDKUtilIOSImp::sendMessage(const std::string& message) {
  const char* event = eventForMessage(message);
  if (!event) return;
  // The lambda copies the event pointer and not the message, whose string may be gone when it
  // runs. The event object is built inside the lambda, so it lives on the stack just for the
  // dispatch.
  cocos2d::Director::getInstance()->getScheduler()->performFunctionInCocosThread([event] {
    cocos2d::EventCustom e(event);
    cocos2d::Director::getInstance()->getEventDispatcher()->dispatchEvent(&e);
  });
}

namespace {

using platform::Value;

// A number member with its fraction dropped, or a text member's leading integer (0 if none),
// held within [lo, hi]; missing, null or another kind gives 0.
int64_t integerMember(const Value& request, const char* key, int64_t lo, int64_t hi) {
  const Value* v = request.find(key);
  if (!v) return 0;
  int64_t n = 0;
  if (v->isInteger() || v->isBool()) {
    n = v->asInteger();
  } else if (v->isReal()) {
    double d = std::trunc(v->asDouble());
    // NaN has to leave before the range checks: it compares false with both limits and would reach
    // the cast below, which is undefined for it.
    if (std::isnan(d)) return 0;
    // The comparison must include equality. INT64_MAX has no exact double and rounds up to 2^63,
    // so a value of exactly 2^63 passes a plain "greater than" test and then overflows in the
    // cast. Values inside the range lose only their fraction: 3.9 gives 3 and -2.7 gives -2.
    if (d >= static_cast<double>(hi)) return hi;
    if (d <= static_cast<double>(lo)) return lo;
    n = static_cast<int64_t>(d);
  } else if (const std::string* s = v->string()) {
    // "12abc" gives 12, "abc" gives 0, and a number too long for 64 bits stops at the nearest
    // limit.
    long long parsed = std::strtoll(s->c_str(), nullptr, 10);  // saturates, 0 without digits
    n = parsed;
  }
  // This clamp serves the integer and text paths; reals outside the range have already returned.
  // With the 32-bit limits of "areaId", "3000000000" becomes 2147483647.
  return n < lo ? lo : n > hi ? hi : n;
}

// A text member; a missing or null member, or one of another kind, is absent.
std::optional<std::string> textMember(const Value& request, const char* key) {
  const Value* v = request.find(key);
  if (!v || !v->string()) return std::nullopt;
  return *v->string();
}

const char* orNull(const std::optional<std::string>& text) {
  // The pointer belongs to the optional passed in. A temporary argument is fine inside a single
  // NSLog call, because it lives until the end of that statement, but the result must not be kept
  // longer.
  return text ? text->c_str() : "(null)";
}

// The request as a JSON object; none for text that is not UTF-8, not JSON or not an object.
std::optional<Value> requestObject(const std::string& text) {
  if (!platform::isValidUTF8(text)) return std::nullopt;
  auto parsed = platform::parseJson(text);
  if (!parsed || !parsed->isDictionary()) return std::nullopt;
  return parsed;
}

}  // namespace

Value SDKUtilIOSImp::paymentOrder(const Value& request) {
  Value order = Value::Dictionary{};
  order.set(kPaymentSourceType, 0);
  order.set(kPaymentGameID, kGameID);
  // Numbers enter the order as decimal text, and a missing one becomes "0", whereas a missing text
  // member leaves its key out. A request with only "areaId" 3.9 and "proId" "x" gives area "3",
  // role "0", price "0" and product "x", with no user, name or memo key.
  order.set(kPaymentAreaID, std::to_string(integerMember(request, "areaId", INT32_MIN, INT32_MAX)));
  auto setText = [&order](const char* key, const std::optional<std::string>& text) {
    if (text) order.set(key, *text);
  };
  setText(kPaymentUserID, textMember(request, "sdkUserId"));
  order.set(kPaymentRoleID, std::to_string(integerMember(request, "roleId", INT64_MIN, INT64_MAX)));
  order.set(kPaymentPrice, std::to_string(integerMember(request, "price", INT64_MIN, INT64_MAX)));
  // Read once because the same name fills both the goods name and the product name.
  auto proName = textMember(request, "proName");
  setText(kPaymentGoodsName, proName);
  setText(kPaymentProductId, textMember(request, "proId"));
  setText(kPaymentProductName, proName);
  setText(kPaymentProductMemo, textMember(request, "memo"));
  return order;
}

void SDKUtilIOSImp::payment(const std::string& request) {
  VMPaymentConfigData config;
  config.setIsSandBox(false);
  VMPayment::registerPaymentSDKWithConfigData(config);
  NSLog(" areaId========== %s", request.c_str());
  auto object = requestObject(request);
  if (!object) return;
  NSLog("username:%s And city:%s", orNull(textMember(*object, "username")),
        orNull(textMember(*object, "city")));
  Value order = paymentOrder(*object);
  // Reads the values back from the finished order, so the log shows them after conversion and
  // clamping, with "(null)" for a key that was left out.
  auto logged = [&order](const char* name, const char* key) {
    NSLog(" %s========== %s", name, orNull(order.stringFor(key)));
  };
  logged("areaId", kPaymentAreaID);
  logged("price", kPaymentPrice);
  logged("sdkUserId", kPaymentUserID);
  logged("roleId", kPaymentRoleID);
  logged("proName", kPaymentGoodsName);
  logged("proId", kPaymentProductId);
  logged("memo", kPaymentProductMemo);
  VMPayment::beginPaymentWithTarget(sharedPointer(), 0, &order);
}

void SDKUtilIOSImp::paymentWithOption(const Value& option) {
  NSLog("paymentWithOption,%s", platform::writeJson(option, true).c_str());
  // Only a given-up order is the payment's end; after a result the result itself follows.
  const Value* code = option.find(optionCode);
  if (code && code->asInteger() == 1) sendMessage("OnGiveUp");
}

void SDKUtilIOSImp::didFinishedPayment(const Value& result) {
  const Value* code = result.find(messageCode);
  std::string codeText = code ? code->asString() : "(null)";
  NSLog("%s,%s", codeText.c_str(), orNull(result.stringFor(messageInfo)));
  // A result without a code counts as 0, and 0 sends nothing. 9000 leads to "pay_success"; any
  // other value, such as 4000 or -1, leads to "pay_failure".
  int64_t status = code ? code->asInteger() : 0;
  if (status == 9000)
    sendMessage("OnSuccess");
  else if (status != 0)
    sendMessage("OnFailure");
}

void SDKUtilIOSImp::shareSDK(const std::string& request) {
  NSLog(" areaId========== %s", request.c_str());
  auto object = requestObject(request);
  if (!object) return;
  NSLog(" ========== ");
  // Members that are missing or not text stay absent and are passed on that way; none of them is
  // required for the menu to be shown.
  auto member = [&object](const char* key) { return textMember(*object, key); };
  // "site", "picurl", "siteurl", "comment" and "titleurl" are sent too, for other share
  // services; this menu takes only these four.
  auto url = member("url"), picpath = member("picpath"), title = member("title"),
       text = member("text");
  auto& kit = platform::ShareKit::shared();
  auto image = kit.imageWithFilePath(picpath);
  // The one "text" member fills three of the arguments: the first, the second and the sixth.
  auto content = kit.content(text, text, image, title, url, text, 2);
  kit.showShareActionSheet(
      kit.container(), false, content, true, false, false,
      [](platform::ShareResponseState state, const platform::ShareError* error) {
        // The outcome is only logged. No script event follows a share, and a state other than
        // Success or Fail leaves no log line.
        if (state == platform::ShareResponseState::Success) {
          NSLog("分享成功");
        } else if (state == platform::ShareResponseState::Fail) {
          NSLog("分享失败,错误码:%ld,错误描述:%s", error ? error->code : 0L,
                error ? error->description.c_str() : "(null)");
        }
      });
}
