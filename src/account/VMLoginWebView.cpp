// The page bridge trusts only the login page: a bridge request from any other page is cancelled
// and answered with nothing, since the replies carry the saved accounts, their tokens and the
// device identifier. What is put into an evaluated script is always a script literal.
#include "account/VMLoginWebView.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "account/TOLVAAuthorisation.h"
#include "account/TolvaStore.h"
#include "account/VMLoginDataManager.h"
#include "account/VMLoginJsonEncode.h"
#include "account/VMLoginSettings.h"
#include "account/VMLoginURLEncode.h"
#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/NSDate.h"
#include "platform/NSURL.h"
#include "platform/UIAlertView.h"
#include "platform/UIKit.h"
#include "platform/URLParts.h"

using platform::Value;

namespace {

// Turns custom-scheme addresses into bridge requests and answers them by evaluating JavaScript in
// the page. handleRequest parses the address, checks the asking page and passes a complete request
// to carryOut, which picks the action by method name. Direct answers go through reply or respond
// to the page's NativeBridge; the two quick logins answer through named page functions, often
// later, from callbacks left with VMLoginDataManager. Both routes escape the text for script use
// and can hand over a trace text without the data.
void showAlert(const char* message) {
  auto alert = std::make_shared<platform::UIAlertView>(
      "提示", message, std::weak_ptr<platform::UIAlertViewDelegate>(), "确认");
  alert->show();
}

// The indented JSON text of an array or object; "" only for values the writer refuses, which
// the bridge never builds.
std::string jsonText(const Value& object) {
  return VMLoginJsonEncode::ArrayOrNSDictionaryToJsonString(object).value_or("");
}

// The JSON text of the one-element array [text].
std::string oneText(const std::string& text) {
  return jsonText(Value::Array{Value(text)});
}

// integerValue of a number or a text (leading digits); 0 for anything else.
int64_t integerOf(const Value* v) {
  if (!v) return 0;
  if (v->isNumber()) return v->asInteger();
  if (const std::string* s = v->string()) {
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would turn
    // a good number into 0. "2abc" gives 2, "abc" gives 0, and a number beyond 64 bits gives 0.
    errno = 0;
    long long n = std::strtoll(s->c_str(), nullptr, 10);
    return errno == ERANGE ? 0 : n;
  }
  return 0;
}

// The Tolvalink success text: [ "{uid, uname "", token, time}" ].
std::string tolvaSuccessText(const Value& source, int64_t now) {
  // Copies a text or a number as it is and puts "" for anything else, so the page finds both keys
  // even when the source lacks them.
  auto member = [&source](const char* key) {
    const Value* v = source.find(key);
    return v && (v->isString() || v->isNumber()) ? *v : Value("");
  };
  Value info = Value::Dictionary{};
  info.set("uid", member("uid"));
  info.set("uname", "");
  info.set("token", member("access_token"));
  info.set("time", now);
  // The record goes in as a text, not as a nested object, so the page has to parse the array's
  // element once more.
  return oneText(jsonText(info));
}

// Stands in for the script in the trace: the prefix "f(" with 12 bytes gives "f(<12 bytes
// withheld>)".
std::string withheldText(std::string_view prefix, size_t bytes) {
  return std::string(prefix) + "<" + std::to_string(bytes) + " bytes withheld>)";
}

}  // namespace

// Without an argument dictionary every key reads as absent, so callers need not test args first.
std::optional<std::string> VMLoginBridgeRequest::arg(const std::string& key) const {
  if (!args) return std::nullopt;
  return args->stringFor(key);
}

VMLoginBridgeRequest VMLoginBridgeRequest::read(const std::string& url) {
  VMLoginBridgeRequest r;
  auto address = platform::NSURL::URLWithString(url);
  if (!address || address->scheme() != kRequestScheme) return r;
  r.method = address->host().value_or("");
  r.status = Status::NoJson;
  if (!address->fragment()) return r;
  auto decoded = VMLoginURLEncode::URLDecodedString(*address->fragment());
  if (!decoded) return r;
  // Read member by member: the callback id goes back as written, whatever it holds.
  auto members = platform::jsonObjectMembers(*decoded);
  if (!members) return r;
  // As for any JSON object, the last of a repeated name counts.
  auto last = [&members](const char* name) -> const platform::JsonMember* {
    for (auto m = members->rbegin(); m != members->rend(); ++m)
      if (m->name == name) return &*m;
    return nullptr;
  };
  const platform::JsonMember* callbackId = last(kRequestCallbackId);
  if (!callbackId) {
    r.status = Status::NoCallbackId;
    return r;
  }
  r.status = Status::Ready;
  r.callbackId = callbackId->text;
  if (const platform::JsonMember* args = last("args")) {
    auto text = VMLoginJsonEncode::JasonStringToArrayOrNSDictionary(args->text);
    auto object = text && text->string()
                      ? VMLoginJsonEncode::JasonStringToArrayOrNSDictionary(*text->string())
                      : std::nullopt;
    if (object && object->isDictionary()) r.args = std::move(*object);
  }
  return r;
}

std::string bridgeCallbackIdLiteral(std::string_view callbackId) {
  if (!platform::isJsonText(callbackId)) return "null";
  char first = callbackId.front();
  bool text = first == '"';
  bool number = first == '-' || (first >= '0' && first <= '9');
  // The reader takes the numbers a double holds; the others could reach a page as infinities.
  if (text || (number && platform::parseJson(callbackId))) return scriptSafeText(callbackId);
  return scriptSafeText(platform::writeJson(Value(std::string(callbackId))));
}

std::string scriptSafeText(std::string_view json) {
  std::string out;
  out.reserve(json.size());
  for (size_t i = 0; i < json.size(); ++i) {
    // compare shortens its range at the end of the text, so the last bytes are tested without
    // reading past it; json[i + 2] is read only after a full three-byte match.
    if (json.compare(i, 3, "\xE2\x80\xA8") == 0 || json.compare(i, 3, "\xE2\x80\xA9") == 0) {
      out += json[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      // With the loop's own increment this passes over all three bytes.
      i += 2;
    } else {
      out += json[i];
    }
  }
  return out;
}

bool VMLoginWebView::isOnLoginPage() const {
  auto page = navigationSourceURL();
  return page && platform::sameOrigin(*page, loginPageURL());
}

// True means the bridge has dealt with the request; false hands it back to the caller. A malformed
// request from the login page shows an alert and also gives false.
bool VMLoginWebView::handleRequest(const platform::NSURLRequest& request) {
  VMLoginBridgeRequest r = VMLoginBridgeRequest::read(request.url);
  switch (r.status) {
    case VMLoginBridgeRequest::Status::NotBridge:
      return false;
    case VMLoginBridgeRequest::Status::NoJson:
    case VMLoginBridgeRequest::Status::NoCallbackId:
    case VMLoginBridgeRequest::Status::Ready:
      break;
  }
  // Comes before the alerts and before any action, so a page of another origin can neither raise
  // an alert nor reach the store.
  if (!isOnLoginPage()) {
    NSLog("忽略非登录页面发出的请求");
    return true;
  }
  if (r.status == VMLoginBridgeRequest::Status::NoJson) {
    showAlert("json参数为空");
    return false;
  }
  if (r.status == VMLoginBridgeRequest::Status::NoCallbackId) {
    showAlert("回调ID为空");
    return false;
  }
  carryOut(r);
  return true;
}

// A method name that matches no branch does nothing and sends no answer. Deleting, opening an app
// and closing the view also send none. The replies that carry configuration, identity or accounts
// are marked withheld.
void VMLoginWebView::carryOut(const VMLoginBridgeRequest& r) {
  VMLoginDataManager& store = VMLoginDataManager::shareManager();
  const std::string& method = r.method;
  if (method == kRequsetGetSDKVersion) {
    reply("2.0", r.callbackId);
    NSLog("获取登录SDK版本号");
  } else if (method == kRequestGetLoginConfig) {
    reply(jsonText(store.getSDKConfig()), r.callbackId, true);
    NSLog("获取用户对登录SDK的配置");
  } else if (method == kRequestGetUniqueValue) {
    // Without an identifier the page still gets its callback, with an empty array in place of a
    // one-element one.
    if (auto uuid = store.getUUID())
      reply(*uuid, r.callbackId, true);
    else
      respond(jsonText(Value::Array{}), r.callbackId, true);
    NSLog("获取运行设备的唯一标识码");
  } else if (method == kRequestCloseWebView) {
    if (auto owner = webDelegate()) owner->removeView(*this);
    NSLog("关闭当前显示的webview窗口");
  } else if (method == kRequestAddUser) {
    if (r.args) store.addUserWithUid(r.arg("uid"), r.arg("uname"), r.arg("token"));
    // Tells the page whether the arguments were a readable dictionary, not whether the store kept
    // the account.
    reply(r.args.has_value(), r.callbackId);
    NSLog("添加用户");
  } else if (method == kRequestFindUser) {
    VMLoginDataManager::UserList users = store.findUser();
    // Joined by hand and then sent as a single text element, so the page parses it again; with no
    // users the element is the text "[]".
    std::string list = "[";
    for (size_t i = 0; i < users.size(); ++i) {
      const VMLoginUserInfo& user = *users[i];
      Value account = Value::Dictionary{};
      // An account without a uid is reported as "0", whereas a missing name or token becomes an
      // empty text.
      account.set("uid", user.uid ? *user.uid : "0");
      account.set("uname", user.uname.value_or(""));
      account.set("token", user.token.value_or(""));
      account.set("time", user.time);
      list += jsonText(account);
      if (i + 1 < users.size()) list += ",";
    }
    list += "]";
    reply(list, r.callbackId, true);
    NSLog("查找用户");
  } else if (method == kRequestDeleteUser) {
    store.deleteUserWithUid(r.arg("uid"));
    NSLog("删除指定用户");
  } else if (method == kRequestDeleteAllUser) {
    store.deleteAllUser();
    NSLog("删除所有用户");
  } else if (method == kRequestCanOpenApp) {
    std::optional<std::string> scheme = r.arg("URLSchemes");
    NSLog("stringSchemes:%s", scheme ? scheme->c_str() : "(null)");
    bool answer = false;
    if (scheme && *scheme == TOLVAAuthorisation::kScheme) {
      answer = TOLVAAuthorisation::isInstalledTOLVA();
    } else if (scheme) {
      std::string address = *scheme + "://";
      answer = platform::NSURL::URLWithString(address) &&
               platform::UIApplication::sharedApplication().canOpenURL(address);
    }
    std::string text = jsonText(Value::Array{Value(answer)});
    respond(text, r.callbackId, false);
    NSLog("re:%s", text.c_str());
  } else if (method == kRequestOpenApp) {
    if (auto scheme = r.arg("URLSchemes"))
      platform::UIApplication::sharedApplication().openURL(*scheme + "://");
  } else if (method == kRequestQuickIrmLogin) {
    quickIrmLogin();
    NSLog("快速登录");
  } else if (method == kRequesttlLogin) {
    tlLogin();
  }
}

void VMLoginWebView::quickIrmLogin() {
  VMLoginDataManager& store = VMLoginDataManager::shareManager();
  store.openIronmarch();
  auto view = self();
  // The callbacks hold a strong pointer, so the view stays alive for as long as the store keeps
  // them.
  store.setSuccess([view](const Value& info) {
    if (!view || info.isNull()) return;
    auto text = VMLoginJsonEncode::ArrayOrNSDictionaryToJsonString(info);
    if (text) view->loginSuccessInfo(oneText(*text));
  });
  store.setFail([view](const platform::NSError* error) {
    if (view && error) view->loginFailError(oneText("霜衡登录异常"));
  });
}

// Takes one of three paths by the "result" of startAuth: 2 confirms the stored token and answers
// at once, -1 reports failure at once, and any other value, including a missing one read as 0,
// waits for the response callback.
void VMLoginWebView::tlLogin() {
  VMLoginDataManager& store = VMLoginDataManager::shareManager();
  Value config = store.getTLConfig();
  std::string appId = "vm" + config.stringFor("id").value_or("");
  std::string key = config.stringFor("key").value_or("");
  Value m =
      VMLoginJsonEncode::JasonStringToArrayOrNSDictionary(TOLVAAuthorisation::startAuth(appId, key))
          .value_or(Value());
  double seconds = std::trunc(platform::NSDate::date().timeIntervalSince1970());
  // Converting a non-finite double to an integer is undefined, so such a clock value becomes 0.
  int64_t now = std::isfinite(seconds) ? static_cast<int64_t>(seconds) : 0;
  int64_t result = integerOf(m.find("result"));

  if (result == 2) {
    // The refresh is tried only when the check fails, and its success counts as confirmation.
    bool confirmed = TOLVAAuthorisation::checkAccessToken();
    if (!confirmed && TOLVAAuthorisation::refreshAccessToken()) {
      NSLog("托瓦登录:%s:%s", "n", "y");
      confirmed = true;
    }
    // A refresh can leave no user behind; asking again then would start a new hand-off and
    // overwrite the stored id and key, so the page hears the token failed instead.
    std::optional<std::string> uid = TolvaStore::value("tolva_user_id");
    if (!confirmed || !uid || uid->empty()) {
      TLloginFailError(oneText("Token异常"));
      return;
    }
    // With a user stored this returns the stored id and token and uses neither argument.
    Value stored = VMLoginJsonEncode::JasonStringToArrayOrNSDictionary(
                       TOLVAAuthorisation::startAuth(appId, key))
                       .value_or(Value());
    TLloginSuccessInfo(tolvaSuccessText(stored, now));
    return;
  }
  if (result == -1) {
    // Not installed: no answer will ever come, and an older login's callback must not answer
    // for this one.
    store.setResponse(nullptr);
    TLloginFailError(oneText("授权失败"));
    return;
  }
  auto view = self();
  // The time is captured here, so the account carries the moment the login began, not the moment
  // the answer came.
  store.setResponse([view, now](const Value& response) {
    if (!view) return;
    int64_t code = integerOf(response.find("result"));
    // Success needs both code 1 and this exact message. Code -1 reports failure; other
    // combinations call no page function.
    if (code == 1 && response.stringFor("msg") == std::optional<std::string>("授权成功")) {
      view->TLloginSuccessInfo(tolvaSuccessText(response, now));
    } else if (code == -1) {
      view->TLloginFailError(oneText("授权失败"));
    }
  });
}

void VMLoginWebView::TLloginSuccessInfo(const std::string& text) {
  callPageFunction("quickTLLoginSuccess", text);
}

void VMLoginWebView::TLloginFailError(const std::string& text) {
  callPageFunction("quickTLLoginFailure", text);
}

void VMLoginWebView::loginSuccessInfo(const std::string& text) {
  callPageFunction("quickIrmLoginSuccess", text);
}

void VMLoginWebView::loginFailError(const std::string& text) {
  callPageFunction("quickIrmLoginFailure", text);
}

bool VMLoginWebView::reponseResult(const std::string& result, const std::string& callbackId) {
  respond(result, callbackId, false);
  return true;
}

void VMLoginWebView::reply(const Value& element, const std::string& callbackId, bool withheld) {
  respond(jsonText(Value::Array{element}), callbackId, withheld);
}

void VMLoginWebView::respond(const std::string& result, const std::string& callbackId,
                             bool withheld) {
  std::string prefix =
      "NativeBridge.resultForCallback(" + bridgeCallbackIdLiteral(callbackId) + ",";
  std::string argument = scriptSafeText(result);
  std::optional<std::string> traced;
  if (withheld) traced = withheldText(prefix, argument.size());
  stringByEvaluatingJavaScriptFromString(prefix + argument + ")", traced);
}

// Every argument of the page functions carries an account, a token or an outcome of the player's
// sign-in, so none is traced.
void VMLoginWebView::callPageFunction(const char* name, const std::string& text) {
  // The text is not quoted here either; callers pass the JSON array made by oneText.
  std::string prefix = std::string(name) + "(";
  std::string argument = scriptSafeText(text);
  stringByEvaluatingJavaScriptFromString(prefix + argument + ")",
                                         withheldText(prefix, argument.size()));
}

std::shared_ptr<VMLoginWebView> VMLoginWebView::self() {
  // Gives null, where shared_from_this would throw, when no shared pointer owns the view; the
  // callbacks test for that. The downcast holds because this object is itself a VMLoginWebView.
  return std::static_pointer_cast<VMLoginWebView>(weak_from_this().lock());
}
