// Saved accounts live in one keychain item. Earlier versions kept them in a caches file; that file
// is moved into the keychain once, and removed only when the keychain holds its records.
#include "account/VMLoginDataManager.h"

#include <filesystem>
#include <sstream>

#include "account/VMLoginUUID.h"
#include "platform/InputFile.h"
#include "platform/Log.h"
#include "platform/NSDate.h"
#include "platform/SearchPaths.h"
#include "platform/Security.h"

namespace {

using platform::Value;

// The pointer borrows the optional's own buffer, so it is good only while that optional lives
// unchanged; the log calls use it at once.
const char* text(const std::optional<std::string>& s) {
  return s ? s->c_str() : "(null)";
}

// Records appear by class and identity only: a saved account's values never reach the log.
std::string describe(const VMLoginDataManager::UserList& list) {
  // An empty list gives "()"; otherwise each record stands on its own indented line, with a comma
  // before every record but the first.
  std::ostringstream out;
  out << "(";
  for (size_t i = 0; i < list.size(); ++i) {
    out << (i ? ",\n" : "\n") << "    \"<" << VMLoginUserInfo::kClassName << ": "
        << static_cast<const void*>(list[i].get()) << ">\"";
  }
  out << (list.empty() ? ")" : "\n)");
  return out.str();
}

// Two absent uids do not match, so a record without a uid is never replaced by a later add nor
// removed by deleteUserWithUid.
bool sameUid(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  return a && b && *a == *b;
}

// Whole seconds; the cast drops the fraction.
int64_t nowSince1970() {
  return static_cast<int64_t>(platform::NSDate::date().timeIntervalSince1970());
}

// Reading, updating and adding all start from this query, so they address the same keychain item.
// Each caller gets its own copy and can add keys to it freely.
Value itemQuery() {
  Value q = Value::Dictionary{};
  q.set(platform::kSecClass, platform::kSecClassGenericPassword);
  q.set(platform::kSecAttrService, kSavedAccountsService);
  q.set(platform::kSecAttrAccount, kSavedAccountsAccount);
  return q;
}

}  // namespace

VMLoginDataManager& VMLoginDataManager::shareManager() {
  // Built on the first call, which therefore also reads the keychain and may move the old file.
  static VMLoginDataManager manager;
  return manager;
}

VMLoginDataManager::VMLoginDataManager() {
  config_.setLoginIsShowTourist(true);
  config_.setLoginIsIRM(true);
  config_.setLoginIsTestSdk(false);
  // Channels and code start present but empty, so getSDKConfig() includes them even before any
  // configuration call.
  config_.setLoginMainChannel(std::string());
  config_.setLoginSecoChannel(std::string());
  config_.setLoginRegCode(std::string());
  NSLog("file:%s", legacyArchivePath().c_str());
  load();
}

VMLoginDataManager::~VMLoginDataManager() = default;

std::string VMLoginDataManager::legacyArchivePath() {
  auto dirs = platform::NSSearchPathForDirectoriesInDomains(platform::NSCachesDirectory,
                                                            platform::NSUserDomainMask, true);
  // With no caches directory the path is just the file name, relative to the working directory.
  std::string dir = dirs.empty() ? std::string() : dirs.front();
  return (std::filesystem::path(dir) / kLegacyAccountsFile).string();
}

void VMLoginDataManager::load() {
  Value query = itemQuery();
  query.set(platform::kSecReturnData, true);
  Value result;
  platform::OSStatus status = platform::SecItemCopyMatching(query, &result);
  if (status == platform::errSecSuccess) {
    // An undecodable item gives an empty list and is replaced by the next save.
    const Value::Data* data = result.data();
    if (auto list = data ? VMLoginUserInfo::unarchiveList(data->bytes) : std::nullopt)
      datasource_ = std::move(*list);
    return;
  }
  if (status != platform::errSecItemNotFound) {
    storeUnreadable_ = true;
    NSLog("saved accounts: keychain unreadable (%d), left as it is for this run",
          static_cast<int>(status));
    return;
  }
  // Capped and regular files only: a device or a FIFO there must not stall or exhaust the launch.
  std::string bytes, why;
  switch (platform::readInputFile(legacyArchivePath(), bytes, &why, platform::kInputFileLimit,
                                  platform::InputFileKind::regular)) {
    case platform::InputFileStatus::missing:
      return;
    case platform::InputFileStatus::failed:
      NSLog("saved accounts: %s not read: %s", kLegacyAccountsFile, why.c_str());
      return;
    case platform::InputFileStatus::ok:
      break;
  }
  auto list = VMLoginUserInfo::unarchiveList(bytes);
  if (!list) {
    NSLog("saved accounts: %s cannot be read", kLegacyAccountsFile);
    return;
  }
  datasource_ = std::move(*list);
  legacyPending_ = true;
  save();
}

bool VMLoginDataManager::save() {
  if (storeUnreadable_) return false;
  Value data = Value::Data{VMLoginUserInfo::archiveList(datasource_)};
  Value changes = Value::Dictionary{};
  changes.set(platform::kSecValueData, data);
  // Update comes first because the item usually exists; only "not found" leads to an add. The
  // accessibility attribute is set just on that add, so an update leaves the item's existing one
  // alone.
  platform::OSStatus status = platform::SecItemUpdate(itemQuery(), changes);
  if (status == platform::errSecItemNotFound) {
    Value attrs = itemQuery();
    attrs.set(platform::kSecValueData, data);
    attrs.set(platform::kSecAttrAccessible, platform::kSecAttrAccessibleAfterFirstUnlock);
    status = platform::SecItemAdd(attrs, nullptr);
  }
  if (status != platform::errSecSuccess) {
    NSLog("saved accounts: keychain write failed (%d)", static_cast<int>(status));
    return false;
  }
  // Reached only after a successful write, so the records are never without a home. A file already
  // gone is no error and clears the flag; a failed removal keeps it on, and the next successful
  // save tries again.
  if (legacyPending_) {
    std::error_code ec;
    std::filesystem::remove(legacyArchivePath(), ec);
    legacyPending_ = static_cast<bool>(ec);
  }
  return true;
}

void VMLoginDataManager::configSDkWithAppid(int64_t appid, bool isShowTourist, bool isIRM,
                                            bool isTestSdk,
                                            const std::optional<std::string>& mainChannel,
                                            const std::optional<std::string>& secoChannel,
                                            const std::optional<std::string>& regCode) {
  // An id below 1 or equal to the current one changes nothing, so a product id given through
  // setProductID survives a repeated call with the same appid. A new id replaces both.
  if (appid >= 1 && appid != config_.loginAppID()) {
    productID_ = std::to_string(appid);
    config_.setLoginAppID(appid);
  }
  config_.setLoginIsShowTourist(isShowTourist);
  config_.setLoginIsIRM(isIRM);
  config_.setLoginIsTestSdk(isTestSdk);
  // An absent argument keeps the earlier value, while an empty string overwrites it.
  if (mainChannel) config_.setLoginMainChannel(mainChannel);
  if (secoChannel) config_.setLoginSecoChannel(secoChannel);
  if (regCode) config_.setLoginRegCode(regCode);
  NSLog("1, %s:%s", text(mainChannel), text(config_.loginMainChannel()));
}

Value VMLoginDataManager::getSDKConfig() {
  NSLog("2, %s", text(config_.loginMainChannel()));
  Value c = Value::Dictionary{};
  c.set("appId", std::to_string(config_.loginAppID()));
  c.set("isShowTourist", config_.loginIsShowTourist());
  c.set("isShowIrm", config_.loginIsIRM());
  c.set("isTestSdk", config_.loginIsTestSdk());
  if (config_.loginMainChannel()) c.set("mainChannel", *config_.loginMainChannel());
  if (config_.loginSecoChannel()) c.set("secoChannel", *config_.loginSecoChannel());
  if (config_.loginRegCode()) c.set("regCode", *config_.loginRegCode());
  return c;
}

Value VMLoginDataManager::getTLConfig() const {
  Value c = Value::Dictionary{};
  c.set("id", std::to_string(config_.loginAppID()));
  if (config_.TLKey()) c.set("key", *config_.TLKey());
  return c;
}

std::optional<std::string> VMLoginDataManager::getUUID() const {
  return VMLoginUUID().firstRunAppWithUUID();
}

void VMLoginDataManager::addUserWithUid(const std::optional<std::string>& uid,
                                        const std::optional<std::string>& uname,
                                        const std::optional<std::string>& token) {
  auto info = std::make_shared<VMLoginUserInfo>();
  info->uid = uid;
  info->uname = uname;
  info->token = token;
  info->time = nowSince1970();
  // A known uid is replaced and moves to the end as the newest, so the count stays the same and
  // nobody is pushed out. The erase invalidates the iterator, hence the return straight after.
  for (auto it = datasource_.begin(); it != datasource_.end(); ++it) {
    if (sameUid((*it)->uid, uid)) {
      datasource_.erase(it);
      datasource_.push_back(std::move(info));
      save();
      return;
    }
  }
  // The oldest record makes room: with a limit of 3, A B C plus D becomes B C D. At limit 0 the
  // size test holds even for an empty list, so the second test keeps erase() off an empty vector.
  // One record goes per call; a longer loaded list is not cut down to the limit.
  if (static_cast<int64_t>(datasource_.size()) >= maxCount_ && !datasource_.empty())
    datasource_.erase(datasource_.begin());
  datasource_.push_back(std::move(info));
  save();
}

VMLoginDataManager::UserList VMLoginDataManager::findUser() {
  NSLog("datasource:%s", describe(datasource_).c_str());
  // A B C comes back as C B A, but A B C D as B C D. The result shares its records with the store,
  // so changing one through it changes the saved account too.
  if (datasource_.size() <= 3) return UserList(datasource_.rbegin(), datasource_.rend());
  return UserList(datasource_.end() - 3, datasource_.end());
}

// Removes the first match only and writes the keychain only when something was removed; an absent
// uid matches nothing.
void VMLoginDataManager::deleteUserWithUid(const std::optional<std::string>& uid) {
  for (auto it = datasource_.begin(); it != datasource_.end(); ++it) {
    // The uids themselves stay out of the log.
    NSLog("1,use.uid:%s:uid:%s", (*it)->uid ? "…" : "(null)", uid ? "…" : "(null)");
    if (sameUid((*it)->uid, uid)) {
      datasource_.erase(it);
      NSLog("datasource:%s", describe(datasource_).c_str());
      save();
      return;
    }
  }
}

void VMLoginDataManager::deleteAllUser() {
  // Saves an empty archive instead of deleting the item. Once that is written, load() finds an
  // item and never turns to the old file.
  datasource_.clear();
  save();
}
