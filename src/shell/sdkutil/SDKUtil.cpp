// The login text is the scripts' only view of a sign-in, so it carries the token; the text itself
// is never logged, and neither is the result's token (its description leaves it out).
#include "shell/sdkutil/SDKUtil.h"

#include "account/VMLogin.h"
#include "account/VMLoginResult.h"
#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/NSError.h"
#include "platform/Value.h"
#include "shell/sdkutil/SDKUtilIOSImp.h"

// Turns a finished sign-in into the JSON text that scripts pull, and hands payment and share
// requests on to SDKUtilIOSImp. The login page reports back through callbacks: on success the
// result's values are gathered in SDKLoginFields, written as text into kLoginStr, and then the
// relay message is sent, in that order, so that a script reacting to the event reads the new text.
// A failure is only logged, which leaves the previous login in kLoginStr and raises no event.
std::string kLoginStr;

namespace {

// Absent means no key at all; an empty string counts as present and is still written.
void setIfPresent(platform::Value& object, const char* key, const std::optional<std::string>& v) {
  if (v) object.set(key, *v);
}

// Pretty-printed JSON of an object the writer accepts; nothing otherwise.
std::optional<std::string> writeObject(const platform::Value& object) {
  if (!platform::isValidJsonObject(object)) return std::nullopt;
  NSLog("it is a JSONObject!");
  std::string text = platform::writeJson(object, true);
  if (text.empty()) return std::nullopt;
  return text;
}

void loginFailed(const platform::NSError& error) {
  NSLog(" openLogin failure========== %s %lld", error.domain.c_str(),
        static_cast<long long>(error.code));
}

void showLoginPage() {
  VMLogin::loadLoginViewWithSucess(
      [](std::shared_ptr<VMLoginResult> result) {
        // Without a result neither the text nor the event changes, just as after a failure.
        if (!result) return;
        NSLog(" openLogin Sucess========== %s", result->description().c_str());
        SDKUtil::loginSucceeded(SDKLoginFields::from(*result));
      },
      loginFailed);
}

}  // namespace

SDKLoginFields SDKLoginFields::from(const VMLoginResult& r) {
  return {r.type(),    r.uid(),       r.uname(),   r.token(),
          r.account(), r.accountid(), r.guestid(), r.mobileInfo()};
}

std::optional<std::string> SDKUtil::loginText(const SDKLoginFields& f) {
  // Optional only to fit setIfPresent. It always has a value, so both objects carry "login" even
  // when every field is absent.
  const std::optional<std::string> success = std::string("success");
  platform::Value detail = platform::Value::Dictionary{};
  setIfPresent(detail, "logintype", f.type);
  setIfPresent(detail, "uid", f.uid);
  setIfPresent(detail, "uname", f.uname);
  setIfPresent(detail, "token", f.token);
  setIfPresent(detail, "login", success);
  setIfPresent(detail, "account", f.account);
  setIfPresent(detail, "accountid", f.accountid);
  setIfPresent(detail, "guestid", f.guestid);
  setIfPresent(detail, "mobileinfo", f.mobileInfo);
  // The detail object goes into the outer one as a string, not as a nested object, so a script has
  // to decode twice. With type "1" and uid "7", "param" is the text of an object with "logintype"
  // "1", "uid" "7" and "login" "success". The type is keyed "logintype" inside but "type" outside.
  std::optional<std::string> param = writeObject(detail);

  platform::Value text = platform::Value::Dictionary{};
  setIfPresent(text, "type", f.type);
  setIfPresent(text, "uid", f.uid);
  setIfPresent(text, "uname", f.uname);
  setIfPresent(text, "token", f.token);
  setIfPresent(text, "login", success);
  setIfPresent(text, "param", param);
  return writeObject(text);
}

void SDKUtil::loginSucceeded(const SDKLoginFields& fields) {
  // The message below is sent in either case, so the event alone does not prove that the text
  // changed.
  if (auto text = loginText(fields)) kLoginStr = std::move(*text);
  SDKUtilIOSImp::sharedInstance().sendMessage("LoginDataRefesh");
}

void SDKUtil::payment(std::string request) {
  SDKUtilIOSImp::sharedInstance().payment(request);
}

void SDKUtil::submitExtendData(std::string) {}

void SDKUtil::openLogin() {
  showLoginPage();
}

void SDKUtil::openLogOut() {
  showLoginPage();
}

std::string SDKUtil::getLoginInfo() {
  return kLoginStr;
}

void SDKUtil::openAntiAddiction() {}

std::string SDKUtil::moreApi(std::string) {
  return "";
}

void SDKUtil::setPushInfo(std::string) {}

std::string SDKUtil::getPushMessageInfo() {
  return "";
}

void SDKUtil::shareSDK(std::string request) {
  SDKUtilIOSImp::sharedInstance().shareSDK(request);
}
