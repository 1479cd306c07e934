// The native side of the script class "SDKUtil": sign-in through the platform's web login page,
// with the last login kept as JSON text in kLoginStr for the scripts to pull after the script
// event "login_data_refesh"; payment and share requests; and the functions iOS leaves empty.
#pragma once

#include <optional>
#include <string>

class VMLoginResult;

// The JSON text of the last successful login; empty until one succeeds. Main thread only.
extern std::string kLoginStr;

// The values a login text is made of; an absent one is left out of both objects.
struct SDKLoginFields {
  std::optional<std::string> type, uid, uname, token, account, accountid, guestid, mobileInfo;
  static SDKLoginFields from(const VMLoginResult& result);
};

class SDKUtil {
 public:
  SDKUtil() = delete;

  static void payment(std::string request);
  static void submitExtendData(std::string text);
  // Both show the web login page; a later successful login replaces kLoginStr and raises
  // "login_data_refesh".
  static void openLogin();
  static void openLogOut();
  static std::string getLoginInfo();
  static void openAntiAddiction();
  static std::string moreApi(std::string text);
  static void setPushInfo(std::string text);
  static std::string getPushMessageInfo();
  static void shareSDK(std::string request);

  // The login success callback: writes the login text into kLoginStr (kept as it was when the
  // text cannot be written) and sends "LoginDataRefesh" to the script event relay.
  static void loginSucceeded(const SDKLoginFields& fields);
  // The login text for these values: pretty-printed JSON whose "param" holds the detail text;
  // nothing when it cannot be written.
  static std::optional<std::string> loginText(const SDKLoginFields& fields);
};
