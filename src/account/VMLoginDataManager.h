// The account service's data store: the working configuration and product id, the saved accounts
// (at most maxCount once configured, oldest first, kept as one keyed archive in a keychain item),
// the callbacks through which companion-app outcomes reach the login page, and the companion
// quick login (VMLoginDataManagerQuickLogin.cpp).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/VMLoginConfig.h"
#include "account/VMLoginUserInfo.h"
#include "platform/Value.h"

namespace platform {
struct NSError;
}

// The keychain item that holds the saved-account archive.
inline constexpr const char* kSavedAccountsService = "IRMSavedAccounts";
inline constexpr const char* kSavedAccountsAccount = "com.UserList";
// The archive file of earlier versions, in the caches directory; read once and removed.
inline constexpr const char* kLegacyAccountsFile = "test.plist";

// The companion login service address (setting "login.quickLoginURL") and the signing constant
// shared with it (setting "login.quickLoginAppKey"; a secret, only ever inside the signature).
std::string kQuickLoginURL();
std::string quickLoginAppKey();
// Time-out of the quick-login request, before the HTTP layer's "http.timeoutScale".
inline constexpr double kQuickLoginTimeout = 30;

// The account items of a companion return URL, by position after "://".
struct VMQuickLoginReturn {
  std::string option;  // "login" for a sign-in
  std::string accountID;
  std::string accountSession;
  std::string accountName;
};

class VMLoginDataManager {
 public:
  using SuccessBlock = std::function<void(const platform::Value& info)>;
  // Always called with an error object; a null one would reach the page as nothing.
  using FailBlock = std::function<void(const platform::NSError* error)>;
  using ResponseBlock = std::function<void(const platform::Value& result)>;
  using UserList = std::vector<std::shared_ptr<VMLoginUserInfo>>;

  // The process-wide store, made (and its saved accounts loaded) by the first call.
  static VMLoginDataManager& shareManager();
  // A store with the creation defaults and the saved accounts loaded from the current home.
  VMLoginDataManager();
  ~VMLoginDataManager();
  VMLoginDataManager(const VMLoginDataManager&) = delete;
  VMLoginDataManager& operator=(const VMLoginDataManager&) = delete;

  // Configuration.
  VMLoginConfig& config() { return config_; }
  int64_t maxCount() const { return maxCount_; }
  void setMaxCount(int64_t count) { maxCount_ = count < 0 ? 0 : count; }
  void configSDkWithAppid(int64_t appid, bool isShowTourist, bool isIRM, bool isTestSdk,
                          const std::optional<std::string>& mainChannel,
                          const std::optional<std::string>& secoChannel,
                          const std::optional<std::string>& regCode);
  void setTLKey(std::optional<std::string> key) { config_.setTLKey(std::move(key)); }
  const std::optional<std::string>& productID() const { return productID_; }
  void setProductID(std::optional<std::string> id) { productID_ = std::move(id); }
  // "appId", "isShowTourist", "isShowIrm", "isTestSdk", "mainChannel", "secoChannel", "regCode".
  platform::Value getSDKConfig();
  // "id" and, when a key is set, "key".
  platform::Value getTLConfig() const;
  std::optional<std::string> getUUID() const;

  // Saved accounts.
  void addUserWithUid(const std::optional<std::string>& uid,
                      const std::optional<std::string>& uname,
                      const std::optional<std::string>& token);
  // Up to three newest first; from four records on, the last three oldest first.
  UserList findUser();
  void deleteUserWithUid(const std::optional<std::string>& uid);
  void deleteAllUser();
  // Writes the whole list to the keychain; false when it was not written.
  bool save();
  const UserList& datasource() const { return datasource_; }
  void setDatasource(UserList list) { datasource_ = std::move(list); }
  // The former archive file's path.
  static std::string legacyArchivePath();

  // Callbacks set by the page bridge; never cleared here.
  const SuccessBlock& success() const { return success_; }
  void setSuccess(SuccessBlock block) { success_ = std::move(block); }
  const FailBlock& fail() const { return fail_; }
  void setFail(FailBlock block) { fail_ = std::move(block); }
  const ResponseBlock& response() const { return response_; }
  void setResponse(ResponseBlock block) { response_ = std::move(block); }

  // Companion quick login. The hand-off: opens the companion app, or tells the player it is
  // missing.
  std::optional<std::string> respondsToUrl() const;
  void openIronmarch();
  bool canOpenIronmarch(const std::string& url) const;
  // A return from the companion app: starts the request when it carries a login.
  void quickLoginWithOpenURL(const std::string& url,
                             const std::optional<std::string>& sourceApplication);
  // The items of a return URL; nothing when it cannot be decoded or has no "://".
  static std::optional<VMQuickLoginReturn> readReturnURL(const std::string& url);
  static std::string stringByComponentItem(const std::string& prefix,
                                           const std::vector<std::string>& arrary, int32_t index);
  // The signed form; an empty address means kQuickLoginURL().
  void loginRequestQuickLoginWithURL(const std::string& url, const std::string& accountID,
                                     const std::string& accountName, const std::string& sessionID);
  // The form text: values percent-encoded, the signature over the raw values.
  std::string quickLoginForm(const std::string& ip, const std::string& accountID,
                             const std::string& accountName, const std::string& sessionID) const;
  void sendURLConnectionRequestWithURL(const std::string& url, const std::string& postString);

  // Items of the last companion return.
  const std::optional<std::string>& accountID() const { return accountID_; }
  void setAccountID(std::optional<std::string> v) { accountID_ = std::move(v); }
  const std::optional<std::string>& accountName() const { return accountName_; }
  void setAccountName(std::optional<std::string> v) { accountName_ = std::move(v); }
  const std::optional<std::string>& accountSession() const { return accountSession_; }
  void setAccountSession(std::optional<std::string> v) { accountSession_ = std::move(v); }

 private:
  void load();

  SuccessBlock success_;
  FailBlock fail_;
  ResponseBlock response_;
  UserList datasource_;
  int64_t maxCount_ = 0;
  VMLoginConfig config_;
  std::optional<std::string> accountID_, accountName_, accountSession_;
  std::optional<std::string> productID_;
  // The keychain could not be read at creation: what it holds is unknown, so it is not
  // overwritten during this run.
  bool storeUnreadable_ = false;
  // Records came from the former archive file, which goes once they are in the keychain.
  bool legacyPending_ = false;
  // Replies that arrive after this store is gone are dropped.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
