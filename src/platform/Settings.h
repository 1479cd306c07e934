// Settings: every service address, key, secret and probe host. Read from the bundle's
// "settings.json" (a flat JSON object) and overridden by --set KEY=VALUE. Every key gameshell
// reads is a row of kSettingRows with its type, default and meaning; readers name their key as a
// SettingKey, which does not compile for a key outside the table, so the table is the whole list
// that --help-settings prints and the README shows. Values are never logged.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class SettingType { text, flag, number, whole, url, engine };

struct SettingRow {
  std::string_view key;
  SettingType type;
  std::string_view fallback;  // the default; empty: none (the reader says what it does then)
  std::string_view meaning;
  double min = 0, max = 0;  // number and whole
  bool secret = false;      // its value is never shown, not even when refused
};

namespace settingrows {
constexpr SettingRow text(std::string_view k, std::string_view d, std::string_view m) {
  return {k, SettingType::text, d, m};
}
constexpr SettingRow secret(std::string_view k, std::string_view d, std::string_view m) {
  return {k, SettingType::text, d, m, 0, 0, true};
}
constexpr SettingRow url(std::string_view k, std::string_view d, std::string_view m) {
  return {k, SettingType::url, d, m};
}
constexpr SettingRow flag(std::string_view k, std::string_view d, std::string_view m) {
  return {k, SettingType::flag, d, m};
}
constexpr SettingRow number(std::string_view k, std::string_view d, double lo, double hi,
                            std::string_view m) {
  return {k, SettingType::number, d, m, lo, hi};
}
constexpr SettingRow whole(std::string_view k, std::string_view d, double lo, double hi,
                           std::string_view m, bool secret = false) {
  return {k, SettingType::whole, d, m, lo, hi, secret};
}
}  // namespace settingrows

// The table, grouped by reader.
inline constexpr SettingRow kSettingRows[] = {
    // shell/AppDelegate
    settingrows::secret("script.key", "RBmistval", "XXTEA key of signed script chunks"),
    settingrows::text("script.sign", "QN", "prefix that marks a signed script chunk"),
    settingrows::text("script.entry", "src/main.lua", "the entry script"),
    settingrows::whole("texture.key0", "0", 0, 4294967295, "compressed-texture key, part 0", true),
    settingrows::whole("texture.key1", "0", 0, 4294967295, "compressed-texture key, part 1", true),
    settingrows::whole("texture.key2", "0", 0, 4294967295, "compressed-texture key, part 2", true),
    settingrows::whole("texture.key3", "0", 0, 4294967295, "compressed-texture key, part 3", true),
    settingrows::number("director.animationInterval", "0.033333333333333333", 0.001, 1,
                        "frame interval in seconds (1/30)"),
    // platform/HTTPTransfer
    settingrows::text("tls.caFile", "", "PEM CA bundle trusted besides the system's"),
    settingrows::number("http.timeoutScale", "1", 0.001, 1000, "multiplies every HTTP time-out"),
    // platform/webview
    {"webview.engine", SettingType::engine, "headless",
     "web view engine: headless (no page script runs) or chromium"},
    settingrows::text("webview.chromiumPath", "chromium-headless-shell",
                      "the chromium engine's browser program"),
    // payment/VMPaymentConfig
    settingrows::url("payment.configURL", "https://pay.velmora.com/sdk/paysdk_callback.aspx",
                     "payment configuration service"),
    settingrows::url("payment.sandboxConfigURL",
                     "https://paytest.velmora.com/sdk/paysdk_callback.aspx",
                     "sandbox payment configuration service"),
    settingrows::text("payment.markerHost", "",
                      "host the recharge page's markers carry (none: payment.configURL's host)"),
    // account/VMLoginSettings
    settingrows::url("login.pageURL", "https://passport.velmora.com/sdk2/index.html",
                     "web login page (the page bridge serves only its origin)"),
    settingrows::url("login.resultURL", "https://login.velmora.com/oauth/loginSDK.aspx",
                     "login result address"),
    settingrows::text("login.probeHost", "www.apple.com",
                      "host whose reachability stands for the network on the login page"),
    // account/VMLoginDataManagerQuickLogin
    settingrows::url("login.quickLoginURL",
                     "https://login.velmora.com/oauth/OAuthToken.asmx/TelUserLogin",
                     "companion quick-login service"),
    settingrows::secret("login.quickLoginAppKey", "IRONMARCHKEY7F3A9C21E5B04D86A",
                        "quick-login signing constant"),
    // shell/AccountConfiguration
    settingrows::whole("login.appID", "1297042507", 0, 9007199254740991,
                       "application identifier of the login service"),
    settingrows::flag("login.showTourist", "false", "guest login offered"),
    settingrows::flag("login.irm", "false", "IRM quick login offered"),
    settingrows::flag("login.testSdk", "true", "test flag of the login page"),
    settingrows::text("login.mainChannel", "vmappstore", "main channel"),
    settingrows::text("login.secoChannel", "vnappstore", "second channel"),
    settingrows::secret("login.regCode", "7A1B90C2E5D8F3604", "registration code"),
    settingrows::secret("tolva.key", "4e07c1d2a9b8f6e5d3c2b1a0f9e8d7", "Tolvalink application key"),
    // account/TOLVAAuthorisation
    settingrows::url("tolva.apiBase", "https://open.tolvalink.com/", "Tolvalink API"),
    settingrows::url("tolva.downloadURL", "https://www.tolvalink.com/d/",
                     "where the Tolvalink app is offered"),
    // shell/KitConfiguration
    settingrows::secret("share.appKey", "7c4f19e2a06d", "sharing service application key"),
    settingrows::secret("weibo.appKey", "60419352", "Sina Weibo application key"),
    settingrows::secret("weibo.appSecret", "b5e8a2c71d0f6394e7a8b2c5d1f06e3a",
                        "Sina Weibo application secret"),
    settingrows::url("weibo.redirectURL", "https://ironmarch.velmora.com/",
                     "Sina Weibo redirect address"),
    settingrows::secret("wechat.appID", "wx3e51c7a09f4b2d86", "WeChat application identifier"),
    settingrows::secret("wechat.appSecret", "e1f4096ad3b27c58e9a0f1d6c3b4a295",
                        "WeChat application secret"),
    // shell/SystemUtil
    settingrows::text("systemutil.probeHost", "www.apple.com",
                      "host whose reachability SystemUtil's network type reports"),
};

// The row's index, or the table's size when `key` is not in it. An index rather than a pointer:
// gcc's UBSan makes a null-pointer test no constant expression.
constexpr size_t findSettingRow(std::string_view key) {
  size_t i = 0;
  while (i < std::size(kSettingRows) && kSettingRows[i].key != key) ++i;
  return i;
}

// The row of `key`, or null when it is not in the table.
const SettingRow* settingRow(std::string_view key);

// A key of the table; anything else is refused when the reader is compiled.
class SettingKey {
 public:
  consteval SettingKey(const char* key) : index_(findSettingRow(key)) {  // NOLINT: implicit
    if (index_ == std::size(kSettingRows)) throw "not a key of kSettingRows";
  }
  const SettingRow& row() const { return kSettingRows[index_]; }

 private:
  size_t index_;
};

// What the type accepts, for messages and --help-settings.
std::string settingAccepts(const SettingRow& row);
// Empty when `value` suits the row; else why not: "KEY: VALUE is not ...; expected ..." (a
// secret's value left out).
std::string checkSettingValue(const SettingRow& row, const std::string& value);

class Settings {
 public:
  static Settings& shared();

  // A missing file is fine; a malformed one is reported in `error` ("PATH: ..." or
  // "PATH:LINE:COLUMN: ...") and leaves the settings as they were. Keys outside the table are
  // kept out and named in `unknown`.
  bool loadFile(const std::filesystem::path& path, std::string* error = nullptr,
                std::vector<std::string>* unknown = nullptr);
  void set(const std::string& key, const std::string& value);
  // "KEY=VALUE" for a key of the table; otherwise false with `error` saying why.
  bool setFromArgument(const std::string& keyEqualsValue, std::string* error = nullptr);
  // Empty when every value set suits its row; else the first that does not, with its key.
  std::string check() const;

  // The value set, if any.
  std::optional<std::string> find(SettingKey key) const;
  // The value set, else the row's default.
  std::string get(SettingKey key) const;
  // Numbers, whole numbers and flags as check() accepts them, read by the one reader check()
  // uses (a number within its row's range); the default when the value set is not one (check()
  // refuses it first in the host, with exit status 2 before launch).
  double number(SettingKey key) const;
  uint64_t whole(SettingKey key) const;
  bool flag(SettingKey key) const;
  void clear();

 private:
  std::optional<std::string> lookup(std::string_view key) const;
  mutable std::mutex mutex_;
  std::map<std::string, std::string, std::less<>> values_;
  std::map<std::string, std::string, std::less<>> overrides_;  // --set wins over the file
};

}  // namespace platform
