// Tolvalink companion-app authorisation: hands off to the companion application, exchanges the
// code it returns for the player's id, name and tokens, keeps them (ids in the user defaults,
// tokens and the application key in the keychain), and checks, refreshes and reads them later.
// Class operations only; every request is a synchronous GET on the calling (main) thread.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Receives the authorisation outcome as JSON text.
class TOLVAApiDelegate {
 public:
  virtual ~TOLVAApiDelegate() = default;
  // The operation is optional: a delegate that does not implement it is not told.
  virtual bool implementsOnAuthResponse() const { return true; }
  virtual void onAuthResponse(const std::string& json) = 0;
};

struct UserInfo {
  bool result = false;
  std::string msg;
  std::string uId;
  std::string nickName;
  std::string sex;
  std::string avatarurl;
  std::string country;
  std::string province;
  std::string city;
  std::string sign;
};

class TOLVAAuthorisation {
 public:
  static constexpr const char* kScheme = "TolvalinkAuthLogin";

  static bool isInstalledTOLVA();
  static void goToDownloadTOLVA();
  static std::string startAuth(const std::string& appId, const std::string& key);
  static void cancelAuth();
  // Always true. A code is exchanged only while a hand-off from startAuth is pending.
  static bool handleOpenURL(const std::string& url,
                            const std::weak_ptr<TOLVAApiDelegate>& delegate);
  static std::string requestAccessToken(const std::string& code);
  static UserInfo requestUserInfo();
  static bool checkAccessToken();
  static bool refreshAccessToken();
  static std::string platformString();

  // The reply's members: the whole reply trimmed of white space, its first and last characters
  // (the braces) dropped, the rest split at every ",".
  static std::vector<std::string> splitMembers(std::string_view reply);
  // The member's value by its key's fixed offset, or false when the member is too short.
  static bool memberValue(const std::string& member, std::string_view key, std::string& value);

  // Forgets a pending hand-off (tests; a new process starts without one).
  static void resetHandOff();
};

// MD5 of the text's UTF-8 bytes up to the first zero byte, as 32 lower-case hex digits.
std::string tolvaMd5(std::string_view text);
