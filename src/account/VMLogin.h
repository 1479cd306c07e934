// The account service's front door: shows the platform's web login page over the game's root
// view, turns the login result URL (navigated to from the login service's own pages, never from
// another origin's) into a VMLoginResult for the host's success callback, hands every other
// navigation of the page to the page bridge, tells the player when the network is missing and
// keeps the page's frame in step with the screen.
//
// The class operations are the entry points (VMLogin::loadLoginViewWithSucess(...),
// VMLogin::configSDkWithConfigData(...)); each forwards to the one process-wide instance.
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "account/TOLVAAuthorisation.h"
#include "account/VMLoginConfig.h"
#include "account/VMLoginResult.h"
#include "account/VMLoginWebView.h"
#include "platform/UIKit.h"
#include "platform/UIWebView.h"

class VMDeviceInfo;
namespace platform {
struct Notification;
}

// The login result URL's mod values.
namespace vmlogin {
inline constexpr const char* login = "callbackLogin";
inline constexpr const char* reg = "callbackReg";
inline constexpr const char* guest = "callbackGuest";
inline constexpr const char* history = "callbackHistory";
inline constexpr const char* irm = "callbackIrm";
inline constexpr const char* binding = "callbackBinding";
inline constexpr const char* tl = "callbackTl";
}  // namespace vmlogin

class VMLogin : public platform::UIWebViewDelegate,
                public IRMWebViewDelegate,
                public TOLVAApiDelegate,
                public std::enable_shared_from_this<VMLogin> {
 public:
  using SuccessBlock = std::function<void(std::shared_ptr<VMLoginResult>)>;
  using FailureBlock = std::function<void(const platform::NSError&)>;

  // Class operations.
  static VMLogin& login();
  static void loadLoginViewWithSucess(SuccessBlock success, FailureBlock failure);
  static void layoutLoginSubViewsWithFrame(platform::CGRect frame);
  static void configSDkWithConfigData(const VMLoginConfig& config);
  static std::string registerTOLVAWithAppId(const std::string& appId, const std::string& key);
  static bool quickLoginWithOpenURL(const std::string& url,
                                    const std::optional<std::string>& sourceApplication);

  // The login result read from a navigation, or nothing when the URL is not a login result.
  // `resultURL` is the login result address; a URL that is the address without a "?" gives an
  // empty optional inside (`hasQuery` false).
  struct Recognised {
    bool hasQuery = false;
    std::shared_ptr<VMLoginResult> result;  // set when hasQuery
  };
  static std::optional<Recognised> recogniseLoginResult(const std::string& url,
                                                        const std::string& resultURL);

  // Notification handlers.
  void reachabilityChanged(const platform::Notification& notification);
  void orientationChanged(const platform::Notification& notification);
  void cleanWebView();

  // UIWebViewDelegate.
  bool webViewShouldStartLoadWithRequest(platform::UIWebView& webView,
                                         const platform::NSURLRequest& request,
                                         platform::UIWebViewNavigationType type) override;
  void webViewDidStartLoad(platform::UIWebView& webView) override;
  void webViewDidFinishLoad(platform::UIWebView& webView) override;
  void webViewDidFailLoadWithError(platform::UIWebView& webView,
                                   const platform::NSError& error) override;
  // IRMWebViewDelegate.
  void removeView(platform::UIView& view) override;
  // TOLVAApiDelegate.
  void onAuthResponse(const std::string& json) override;

  // State, for the host and tests.
  const std::shared_ptr<VMLoginWebView>& vmWebView() const { return vmWebView_; }
  bool hasSuccessInfo() const { return static_cast<bool>(successInfo_); }
  bool hasFailureError() const { return static_cast<bool>(failureError_); }
  const std::shared_ptr<platform::UIAlertView>& alert() const { return alert_; }
  const std::shared_ptr<VMDeviceInfo>& deviceInfo() const { return deviceInfo_; }
  // Closes the page and forgets the callbacks and the alert (tests).
  void reset();

  VMLogin() = default;
  ~VMLogin() override;
  VMLogin(const VMLogin&) = delete;
  VMLogin& operator=(const VMLogin&) = delete;

 private:
  void openLoginView(SuccessBlock success, FailureBlock failure);
  void layoutSubViews(platform::CGRect frame);
  void configure(const VMLoginConfig& config);
  bool quickLogin(const std::string& url, const std::optional<std::string>& sourceApplication);
  void loadNotifiation();
  void endNotifications();
  void dropWebView();
  static bool systemVersionAtLeast8();
  // Whether the navigation `webView` decides comes from a page on the login page's or the login
  // result address's origin; logs the source's origin when not.
  static bool isFromLoginService(const platform::UIWebView& webView);

  std::shared_ptr<VMLoginWebView> vmWebView_;
  SuccessBlock successInfo_;
  FailureBlock failureError_;
  std::shared_ptr<VMLoginConfig> loginConifig_;
  std::shared_ptr<platform::UIAlertView> alert_;
  std::shared_ptr<VMDeviceInfo> deviceInfo_;
  // Each opening's reachability verdict belongs to that opening only.
  uint64_t opening_ = 0;
};
