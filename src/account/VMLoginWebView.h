// The login page's web view and its page bridge. The page asks for native services by navigating
// to bridge requests:
//
//   ironmarch://METHOD#PERCENT-ENCODED-JSON      e.g. ironmarch://addUser#%7B%22callbackId%22...
//
// where the JSON object holds "callbackId" (any JSON value, carried back in the reply) and, for
// the methods that take arguments, "args": a JSON text (a string) holding an object of texts.
// Replies are evaluated in the page as
//
//   NativeBridge.resultForCallback(ID,REPLY)
//
// ID being the callback id as a script literal (a number's digits or a text as the page wrote
// them, anything else a string literal) and REPLY the indented JSON text of a one-element array.
// The companion-app logins answer later through quickIrmLoginSuccess/Failure and
// quickTLLoginSuccess/Failure. Requests count only while the view's current page is on the login
// page's origin.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/UIWebView.h"
#include "platform/Value.h"

inline constexpr const char* kRequestScheme = "ironmarch";
inline constexpr const char* kRequestCallbackId = "callbackId";
inline constexpr const char* kRequsetGetSDKVersion = "getSDKVersion";
inline constexpr const char* kRequestGetLoginConfig = "getLoginConfig";
inline constexpr const char* kRequestGetUniqueValue = "getUniqueValue";
inline constexpr const char* kRequestCloseWebView = "closeWebView";
inline constexpr const char* kRequestAddUser = "addUser";
inline constexpr const char* kRequestFindUser = "findUser";
inline constexpr const char* kRequestDeleteUser = "deleteUser";
inline constexpr const char* kRequestDeleteAllUser = "deleteAllUser";
inline constexpr const char* kRequestCanOpenApp = "canOpenApp";
inline constexpr const char* kRequestOpenApp = "openApp";
inline constexpr const char* kRequestQuickIrmLogin = "quickIrmLogin";
inline constexpr const char* kRequesttlLogin = "tlLogin";

// One bridge request as read from a navigation address, before anything is carried out.
struct VMLoginBridgeRequest {
  enum class Status {
    NotBridge,     // another scheme: the page loads it
    NoJson,        // no fragment, or one that is not a percent-encoded JSON object
    NoCallbackId,  // the request JSON lacks "callbackId"
    Ready,
  };
  Status status = Status::NotBridge;
  std::string method;  // the host part, case kept; may be empty
  // The callback id's JSON text as the request holds it, so that the reply carries back the
  // very value the page sent (a lone surrogate or a number no double holds included).
  std::string callbackId;
  // The object of "args" when it is a JSON text of an object; none otherwise.
  std::optional<platform::Value> args;

  // A text argument; none without arguments or when the value is not a text.
  std::optional<std::string> arg(const std::string& key) const;

  static VMLoginBridgeRequest read(const std::string& url);
};

// The callback id (its JSON text) as it stands in the reply script: a text, and a number that a
// double holds, as written; any other value, a number beyond a double's range included, as a
// string literal of its JSON text. A text that is not one JSON value gives null.
std::string bridgeCallbackIdLiteral(std::string_view callbackId);
// A JSON text made safe to stand in a script: U+2028 and U+2029, which end a line in older
// script engines though JSON allows them in strings, become \u2028 and \u2029.
std::string scriptSafeText(std::string_view json);

class IRMWebViewDelegate {
 public:
  virtual ~IRMWebViewDelegate() = default;
  // The page asked to be closed: take `view` off the screen.
  virtual void removeView(platform::UIView& view) = 0;
};

// Make with std::make_shared: the companion-login callbacks hold the view.
class VMLoginWebView : public platform::UIWebView {
 public:
  using UIWebView::UIWebView;

  // YES when the navigation was taken as a bridge request (the caller cancels it); NO for other
  // schemes and for bridge requests without a usable request JSON or callback id.
  bool handleRequest(const platform::NSURLRequest& request);

  // The four page functions of the companion-app logins.
  void TLloginSuccessInfo(const std::string& text);
  void TLloginFailError(const std::string& text);
  void loginSuccessInfo(const std::string& text);
  void loginFailError(const std::string& text);
  // Evaluates NativeBridge.resultForCallback(ID,RESULT), `callbackId` being the id's JSON text.
  // Always YES.
  bool reponseResult(const std::string& result, const std::string& callbackId);

  std::shared_ptr<IRMWebViewDelegate> webDelegate() const { return webDelegate_.lock(); }
  void setWebDelegate(std::weak_ptr<IRMWebViewDelegate> delegate) {
    webDelegate_ = std::move(delegate);
  }

  // True while the current page is on the origin of the login page address.
  bool isOnLoginPage() const;

 private:
  void carryOut(const VMLoginBridgeRequest& request);
  // `withheld`: the trace shows the result's size instead of the result.
  void reply(const platform::Value& element, const std::string& callbackId, bool withheld = false);
  void respond(const std::string& result, const std::string& callbackId, bool withheld);
  void callPageFunction(const char* name, const std::string& text);
  void quickIrmLogin();
  void tlLogin();
  std::shared_ptr<VMLoginWebView> self();

  std::weak_ptr<IRMWebViewDelegate> webDelegate_;
};
