// The companion quick login: hand-off to the companion app through its URL scheme, its return
// URL, the signed form to the companion login service, and the XML reply.
#include <cstdint>

#include "account/VMLoginDataManager.h"
#include "account/VMLoginSDKCommon.h"
#include "account/VMLoginURLEncode.h"
#include "account/VMQuickLoginReply.h"
#include "platform/Log.h"
#include "platform/NSBundle.h"
#include "platform/NSDate.h"
#include "platform/NSURLConnection.h"
#include "platform/PercentEscapes.h"
#include "platform/Settings.h"
#include "platform/UIAlertView.h"
#include "platform/UIKit.h"

namespace {

using platform::Value;

// Returns at least one piece: text without the separator comes back whole, and "a&&b" gives "a",
// "" and "b". The separator must not be empty, or the search would never move forward.
std::vector<std::string> split(const std::string& text, const std::string& separator) {
  std::vector<std::string> pieces;
  size_t start = 0;
  for (size_t at; (at = text.find(separator, start)) != std::string::npos;
       start = at + separator.size()) {
    pieces.push_back(text.substr(start, at - start));
  }
  pieces.push_back(text.substr(start));
  return pieces;
}

// Stands in for a transport error when the request went through but its reply is unusable, so the
// fail callback still gets an error object.
platform::NSError unusableReply() {
  return platform::NSError{"VMLoginQuickLoginErrorDomain", 1,
                           "the companion login reply carries no token"};
}

}  // namespace

std::string kQuickLoginURL() {
  return platform::Settings::shared().get("login.quickLoginURL");
}

std::string quickLoginAppKey() {
  return platform::Settings::shared().get("login.quickLoginAppKey");
}

std::optional<std::string> VMLoginDataManager::respondsToUrl() const {
  return platform::NSBundle::main().firstURLScheme();
}

bool VMLoginDataManager::canOpenIronmarch(const std::string& url) const {
  return platform::UIApplication::sharedApplication().canOpenURL(url);
}

void VMLoginDataManager::openIronmarch() {
  // Without a scheme of our own the companion app gets an empty way back.
  std::string url = "VMIronmarch://option=login&appSchemes=" + respondsToUrl().value_or("");
  NSLog("openUrl:%s", url.c_str());
  if (canOpenIronmarch(url)) {
    platform::UIApplication::sharedApplication().openURL(url);
    return;
  }
  // The delegate is an empty weak pointer: the alert only informs, and nothing here waits for its
  // button.
  auto alert = std::make_shared<platform::UIAlertView>(
      "提示", "不能打开霜衡", std::weak_ptr<platform::UIAlertViewDelegate>(), "取消");
  alert->show();
}

std::string VMLoginDataManager::stringByComponentItem(const std::string& prefix,
                                                      const std::vector<std::string>& arrary,
                                                      int32_t index) {
  return VMLoginSDKCommon::stringByComponentItem(prefix, arrary, index);
}

std::optional<VMQuickLoginReturn> VMLoginDataManager::readReturnURL(const std::string& url) {
  auto text = platform::stringByReplacingPercentEscapesUsingEncoding(url);
  if (!text) return std::nullopt;
  std::vector<std::string> pieces = split(*text, "://");
  // Only the piece straight after the first "://" is used, so a second "://" inside a value ends
  // the text there.
  if (pieces.size() < 2) return std::nullopt;
  // Decoded before the split: an encoded "&" inside a value cuts it, as the companion app expects.
  std::vector<std::string> items = split(pieces[1], "&");
  VMQuickLoginReturn r;
  r.option = stringByComponentItem("option=", items, 0);
  r.accountID = stringByComponentItem("accountID=", items, 1);
  r.accountSession = stringByComponentItem("accountSession=", items, 2);
  r.accountName = stringByComponentItem("accountName=", items, 3);
  return r;
}

void VMLoginDataManager::quickLoginWithOpenURL(const std::string& url,
                                               const std::optional<std::string>&) {
  auto r = readReturnURL(url);
  // A URL that cannot be read leaves the items of the previous return in place.
  if (!r) return;
  // Stored before the completeness check, so even an incomplete return or one with another option
  // replaces the last items. They must also be set before the request, because
  // sendURLConnectionRequestWithURL takes the uid and name for its result from these members.
  accountID_ = r->accountID;
  accountSession_ = r->accountSession;
  accountName_ = r->accountName;
  // The request needs all three account items; without them the return ends quietly and neither
  // callback is called.
  if (r->option != "login" || r->accountID.empty() || r->accountName.empty() ||
      r->accountSession.empty()) {
    return;
  }
  loginRequestQuickLoginWithURL("", r->accountID, r->accountName, r->accountSession);
}

std::string VMLoginDataManager::quickLoginForm(const std::string& ip, const std::string& accountID,
                                               const std::string& accountName,
                                               const std::string& sessionID) const {
  // No product id was ever configured: the service gets an empty one and refuses it.
  std::string product = productID_.value_or("");
  std::string sing = VMLoginSDKCommon::md5(product + ip + accountID + accountName + sessionID +
                                           quickLoginAppKey());
  auto e = [](const std::string& v) { return VMLoginURLEncode::URLEncodedString(v); };
  // The address in the form must be the very one that was signed, which is why it comes in as a
  // parameter and is not fetched again here.
  return "appId=" + e(product) + "&CurrentLoginIp=" + e(ip) + "&UcGameID=" + e(accountID) +
         "&acAccount=" + e(accountName) + "&sessionid=" + e(sessionID) + "&sing=" + sing;
}

void VMLoginDataManager::loginRequestQuickLoginWithURL(const std::string& url,
                                                       const std::string& accountID,
                                                       const std::string& accountName,
                                                       const std::string& sessionID) {
  // The form is built completely, signature included, before the address is chosen; the address is
  // not part of what is signed.
  std::string body =
      quickLoginForm(VMLoginSDKCommon::fetchIPAddress(), accountID, accountName, sessionID);
  sendURLConnectionRequestWithURL(url.empty() ? kQuickLoginURL() : url, body);
}

void VMLoginDataManager::sendURLConnectionRequestWithURL(const std::string& url,
                                                         const std::string& postString) {
  // Local cache data is ignored, so an earlier login's reply is not reused for this one.
  auto request = platform::NSMutableURLRequest::requestWithURL(
      url, platform::NSURLRequestReloadIgnoringLocalCacheData, kQuickLoginTimeout);
  request.setHTTPMethod("POST");
  request.setHTTPBody(postString);
  // The reply belongs to the account this request was made for, whatever returns come later.
  std::string uid = accountID_.value_or(""), uname = accountName_.value_or("");
  // The store owns the only lasting reference to this token, so the weak pointer expires when the
  // store is destroyed. The callback holds a bare "this" and relies on it.
  std::weak_ptr<int> alive = alive_;
  platform::NSURLConnection::sendAsynchronousRequest(
      request, platform::NSOperationQueue::mainQueue(),
      [this, alive, uid, uname](const std::optional<platform::NSHTTPURLResponse>&,
                                const std::optional<std::string>& data,
                                const std::optional<platform::NSError>& error) {
        // Has to come before any use of a member, since "this" may be gone by now.
        if (alive.expired()) return;
        if (error) {
          // The error belongs to this callback, so the pointer is good only during the call; a
          // handler that needs it later must copy it.
          if (fail_) fail_(&*error);
          return;
        }
        // The HTTP status is not looked at: an error page is no XML reply with a token.
        auto token = VMQuickLoginReply::tokenFromReply(data.value_or(""));
        // Covers an absent body too, which is read as an empty reply.
        if (!token) {
          platform::NSError unusable = unusableReply();
          if (fail_) fail_(&unusable);
          return;
        }
        // Carries the uid and name captured when the request was sent, plus the new token and the
        // current time in whole seconds. Nothing is added to the saved accounts here; the info
        // only goes to the success callback.
        Value info = Value::Dictionary{};
        info.set("uid", uid);
        info.set("uname", uname);
        info.set("token", *token);
        info.set("time", static_cast<int64_t>(platform::NSDate::date().timeIntervalSince1970()));
        if (success_) success_(info);
      });
}
