// The companion replies are flat JSON objects read by position, not parsed: members are split at
// commas and values taken from fixed offsets. That reading is what the companion service's
// peers rely on, so it is kept; only the reply as a whole is trimmed first.
#include "account/TOLVAAuthorisation.h"

#include <cstdio>
#include <cstring>
#include <optional>

#include "account/TolvaStore.h"
#include "platform/CommonCrypto.h"
#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/NSBundle.h"
#include "platform/NSURLConnection.h"
#include "platform/Numeric.h"
#include "platform/PercentEscapes.h"
#include "platform/Settings.h"
#include "platform/UIDevice.h"
#include "platform/UIKit.h"

namespace {

// The first of three fixed replies, with -1 for failure and 1 for a hand-off under way;
// startAuth() adds 2 for a user already stored. This one goes to the delegate when a return cannot
// be used, while the next two are returned by startAuth() itself.
constexpr const char* kFailure = "{\"result\":-1,\"msg\":\"授权失败\"}";
constexpr const char* kOpening = "{\"result\":1,\"msg\":\"正在打开托尔瓦\"}";
constexpr const char* kNotInstalled = "{\"result\":-1,\"msg\":\"尚未安装托尔瓦或者版本太低\"}";

// In memory only: a return is exchanged only when this process handed off and has not yet seen
// the return, so a URL crafted by another app cannot make us spend a code.
bool& handOffPending() {
  // One flag for the whole process, returned by reference so that callers both read and set it.
  // startAuth() sets it after a successful hand-off; handleOpenURL() and resetHandOff() clear it.
  static bool pending = false;
  return pending;
}

std::string apiBase() {
  return platform::Settings::shared().get("tolva.apiBase");
}

// Each value is escaped on its own, so a value cannot add items or change the path.
std::string escapeValue(std::string_view v) {
  return platform::CFURLCreateStringByAddingPercentEscapes(v, "", "!*'();:@&=+$,/?");
}

// A synchronous GET; no reply, or a body that is not UTF-8, reads as "".
std::string fetchText(const std::string& url) {
  std::optional<std::string> body = platform::dataWithContentsOfURL(url);
  // Both failures become "", which callers need not tell apart: it fails their length check, or
  // splits into no members.
  if (!body || !platform::isValidUTF8(*body)) return {};
  return *body;
}

// A missing id and an empty one both count as no user. This test decides whether startAuth() hands
// off and whether the user info and token check requests are sent at all.
bool userStored() {
  std::optional<std::string> uid = TolvaStore::value("tolva_user_id");
  return uid && !uid->empty();
}

// The lock keeps the delegate alive during the callback. If it is already gone, or does not
// implement the callback, the answer is dropped silently.
void tell(const std::weak_ptr<TOLVAApiDelegate>& delegate, const std::string& json) {
  if (auto d = delegate.lock(); d && d->implementsOnAuthResponse()) d->onAuthResponse(json);
}

bool contains(const std::string& s, const char* part) {
  return s.find(part) != std::string::npos;
}

}  // namespace

std::string tolvaMd5(std::string_view text) {
  // Hashes only up to the first NUL, as a C string would be read; without one, find() gives npos
  // and the whole text is hashed.
  text = text.substr(0, text.find('\0'));
  return platform::md5Hex(text);
}

// Drops the blanks around the reply and then its first and last characters, whatever they are, and
// cuts the rest at each comma. {"result":1,"uid":"42"} gives "result":1 and "uid":"42", quotes
// included. A blank or one-character reply gives no members, but {} gives one empty member. The
// pieces are copies, so they may outlive the reply.
std::vector<std::string> TOLVAAuthorisation::splitMembers(std::string_view reply) {
  const char* blanks = " \t\r\n";
  size_t first = reply.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  reply = reply.substr(first, reply.find_last_not_of(blanks) - first + 1);
  std::vector<std::string> members;
  if (reply.size() < 2) return members;
  std::string_view inner = reply.substr(1, reply.size() - 2);
  size_t pos = 0;
  while (true) {
    size_t comma = inner.find(',', pos);
    members.emplace_back(inner.substr(pos, comma == std::string_view::npos ? comma : comma - pos));
    if (comma == std::string_view::npos) break;
    pos = comma + 1;
  }
  return members;
}

// Expects the member to begin with the quoted key, with a quoted value right after the colon. For
// "uid":"42" the key has 3 characters, so the value starts at offset 7; the member has 10, so 10 -
// 1 - 7 = 2 characters are taken, giving 42. On false, value keeps what it held before.
bool TOLVAAuthorisation::memberValue(const std::string& member, std::string_view key,
                                     std::string& value) {
  // The value starts after "KEY":" and ends before the member's last character (its quote).
  size_t start = key.size() + 4;
  // At least one character must follow the start, or the length computed below would wrap around.
  // This minimum still admits an empty value; the two tokens need one character more, so an empty
  // token never replaces a stored one.
  size_t minimum = start + 1;
  if (key == "access_token" || key == "refresh_token") minimum = start + 2;
  if (member.size() < minimum) return false;
  value = member.substr(start, member.size() - 1 - start);
  return true;
}

bool TOLVAAuthorisation::isInstalledTOLVA() {
  return platform::UIApplication::sharedApplication().canOpenURL(std::string(kScheme) + "://");
}

void TOLVAAuthorisation::goToDownloadTOLVA() {
  platform::UIApplication::sharedApplication().openURL(
      platform::Settings::shared().get("tolva.downloadURL"));
}

std::string TOLVAAuthorisation::startAuth(const std::string& appId, const std::string& key) {
  if (userStored()) {
    auto text = [](const char* k) {
      return platform::writeJson(platform::Value(TolvaStore::value(k).value_or("")));
    };
    return "{\"result\":2,\"uid\":" + text("tolva_user_id") +
           ",\"name\":" + text("tolva_user_name") +
           ",\"access_token\":" + text("tolva_access_token") + ",\"msg\":\"已经授权\"}";
  }
  std::string url = std::string(kScheme) + "://authorization?APPID=" + appId + "&APPKey=" + key +
                    "&BuddleID=" + platform::NSBundle::main().identifier();
  TolvaStore::setValue("tolva_appid", appId);
  TolvaStore::setValue("tolva_appkey", key);
  auto& app = platform::UIApplication::sharedApplication();
  if (app.canOpenURL(url) && app.openURL(url)) {
    handOffPending() = true;
    return kOpening;
  }
  return kNotInstalled;
}

// With the user id gone, the next startAuth() hands off again instead of answering from the store.
void TOLVAAuthorisation::cancelAuth() {
  for (const char* k : {"tolva_user_id", "tolva_appid", "tolva_appkey", "tolva_access_token",
                        "tolva_refresh_token"})
    TolvaStore::remove(k);
}

void TOLVAAuthorisation::resetHandOff() {
  handOffPending() = false;
}

// Returns true on every path; success or failure is told only through the delegate. The exchange
// is synchronous, so the caller waits for the network.
bool TOLVAAuthorisation::handleOpenURL(const std::string& url,
                                       const std::weak_ptr<TOLVAApiDelegate>& delegate) {
  // Read and cleared before anything is checked, so one hand-off admits one return: a malformed
  // URL uses it up too.
  bool pending = handOffPending();
  handOffPending() = false;
  size_t at = url.find("://code=");
  if (!pending || at == std::string::npos || at + 8 >= url.size()) {
    tell(delegate, kFailure);
    return true;
  }
  std::string code = url.substr(at + 8);
  std::string reply = fetchText(requestAccessToken(code));
  // Anything shorter than 3 characters cannot hold a member between two braces; this also catches
  // the "" of a failed fetch.
  if (reply.size() < 3) {
    tell(delegate, kFailure);
    return true;
  }
  // Members are passed on in their original text, quotes and all, so joining them with commas
  // rebuilds an object. A uid, name or access token that cannot be read is neither stored nor
  // passed on.
  std::vector<std::string> forwarded;
  std::string value;
  for (const std::string& m : splitMembers(reply)) {
    if (contains(m, "result")) {
      forwarded.push_back(m);
    } else if (contains(m, "\"uid\":")) {
      if (!memberValue(m, "uid", value)) continue;
      TolvaStore::setValue("tolva_user_id", value);
      forwarded.push_back(m);
    } else if (contains(m, "\"name\":")) {
      if (!memberValue(m, "name", value)) continue;
      TolvaStore::setValue("tolva_user_name", value);
      forwarded.push_back(m);
    } else if (contains(m, "\"msg\":")) {
      forwarded.push_back(m);
    } else if (contains(m, "\"access_token\":")) {
      if (!memberValue(m, "access_token", value)) continue;
      TolvaStore::setValue("tolva_access_token", value);
      forwarded.push_back(m);
    } else if (contains(m, "\"refresh_token\":")) {
      // The refresh token is stored for refreshAccessToken() but not passed to the delegate.
      if (memberValue(m, "refresh_token", value))
        TolvaStore::setValue("tolva_refresh_token", value);
    }
  }
  if (forwarded.empty()) {
    tell(delegate, kFailure);
    return true;
  }
  std::string joined = "{";
  for (size_t i = 0; i < forwarded.size(); ++i) joined += (i ? "," : "") + forwarded[i];
  tell(delegate, joined + "}");
  return true;
}

std::string TOLVAAuthorisation::requestAccessToken(const std::string& code) {
  std::string appId = TolvaStore::value("tolva_appid").value_or("");
  std::string appKey = TolvaStore::value("tolva_appkey").value_or("");
  std::string version = platform::NSBundle::main().version();
  std::string sig = tolvaMd5("access_token" + appId + appKey + code + version + "ios");
  char ov[64];
  snprintf(ov, sizeof ov, "%f",
           std::atof(platform::UIDevice::currentDevice().systemVersion().c_str()));
  auto& screen = platform::UIScreen::mainScreen();
  platform::CGRect b = screen.bounds();
  int w = platform::truncatedInt(b.width * screen.scale());
  int h = platform::truncatedInt(b.height * screen.scale());
  return apiBase() + "auth/access_token?appid=" + escapeValue(appId) +
         "&secret=" + escapeValue(appKey) + "&code=" + escapeValue(code) +
         "&op=access_token&os=ios&lang=zh_CN&av=" + escapeValue(version) + "&sig=" + sig +
         "&ty=" + escapeValue(platformString()) + "&ov=" + ov + "&w=" + std::to_string(w) +
         "&h=" + std::to_string(h);
}

UserInfo TOLVAAuthorisation::requestUserInfo() {
  UserInfo info;
  if (!userStored()) {
    info.msg = "用户ID为空，请先进行授权";
    return info;
  }
  std::string token = TolvaStore::value("tolva_access_token").value_or("");
  std::string uid = TolvaStore::value("tolva_user_id").value_or("");
  std::string reply =
      fetchText(apiBase() + "tl/userinfo?op=userinfo&access_token=" + escapeValue(token) +
                "&uid=" + escapeValue(uid) + "&sig=" + tolvaMd5("userinfo" + token + uid));
  // Stands until the reply brings its own "msg", so a failed fetch returns with this text.
  info.msg = "请求失败，请稍后重试";
  if (reply.size() < 3) return info;
  std::string value;
  // Ties the text that identifies a member to the key whose length locates its value, and to the
  // field that receives it.
  struct Field {
    const char* marker;
    const char* key;
    std::string UserInfo::*field;
  };
  static const Field fields[] = {
      {"\"msg\":", "msg", &UserInfo::msg},
      {"\"uid\":", "uid", &UserInfo::uId},
      {"\"nick\":", "nick", &UserInfo::nickName},
      {"\"sex\":", "sex", &UserInfo::sex},
      {"\"province\":", "province", &UserInfo::province},
      {"\"country\":", "country", &UserInfo::country},
      {"\"city\":", "city", &UserInfo::city},
      {"\"avatar\":", "avatar", &UserInfo::avatarurl},
      {"\"sign\":", "sign", &UserInfo::sign},
  };
  for (const std::string& m : splitMembers(reply)) {
    if (contains(m, "result")) {
      if (contains(m, ":1")) info.result = true;
      continue;
    }
    for (const Field& f : fields) {
      if (!contains(m, f.marker)) continue;
      if (memberValue(m, f.key, value)) {
        // The reply's F becomes 女 and any other value 男, so callers get display text rather than
        // the code.
        if (f.field == &UserInfo::sex) value = value == "F" ? "女" : "男";
        info.*f.field = value;
      }
      // The first matching row settles the member, even when its value could not be read; the
      // field then keeps what it had.
      break;
    }
  }
  return info;
}

bool TOLVAAuthorisation::checkAccessToken() {
  if (!userStored()) return false;
  std::string token = TolvaStore::value("tolva_access_token").value_or("");
  std::string uid = TolvaStore::value("tolva_user_id").value_or("");
  // The signature puts the operation name last here, whereas the other requests put theirs first.
  std::string reply =
      fetchText(apiBase() + "auth/?op=check_token&access_token=" + escapeValue(token) +
                "&uid=" + escapeValue(uid) + "&sig=" + tolvaMd5(token + uid + "check_token"));
  // The value of "result" must be exactly 1: "result":10 is not a success.
  for (const std::string& m : splitMembers(reply)) {
    size_t at = m.find("\"result\":");
    if (at == std::string::npos) continue;
    std::string v = m.substr(at + 9);
    size_t a = v.find_first_not_of(" \t\r\n"), z = v.find_last_not_of(" \t\r\n");
    // The first "result" member decides. Blanks around the value are ignored, and an empty value
    // fails before substr() is reached.
    return a != std::string::npos && v.substr(a, z - a + 1) == "1";
  }
  return false;
}

bool TOLVAAuthorisation::refreshAccessToken() {
  std::optional<std::string> refresh = TolvaStore::value("tolva_refresh_token");
  if (!refresh || refresh->empty()) return false;
  std::string appId = TolvaStore::value("tolva_appid").value_or("");
  std::string reply =
      fetchText(apiBase() + "auth/refresh_token?op=refresh_token&appid=" + escapeValue(appId) +
                "&refresh_token=" + escapeValue(*refresh) +
                "&sig=" + tolvaMd5("refresh_token" + appId + *refresh));
  // No usable reply leaves the store untouched, so a network failure does not sign the user out.
  if (reply.size() < 3) return false;
  bool ok = false;
  std::string value;
  for (const std::string& m : splitMembers(reply)) {
    if (contains(m, "result")) {
      if (contains(m, ":1")) {
        ok = true;
      } else {
        // A refusal drops the user id, so userStored() turns false and the next startAuth() hands
        // off again.
        TolvaStore::remove("tolva_user_id");
      }
    } else if (contains(m, "\"uid\":")) {
      if (memberValue(m, "uid", value)) TolvaStore::setValue("tolva_user_id", value);
    } else if (contains(m, "\"access_token\":")) {
      if (memberValue(m, "access_token", value)) TolvaStore::setValue("tolva_access_token", value);
    } else if (contains(m, "\"refresh_token\":")) {
      if (memberValue(m, "refresh_token", value))
        TolvaStore::setValue("tolva_refresh_token", value);
    }
  }
  return ok;
}

std::string TOLVAAuthorisation::platformString() {
  char buf[256] = {};
  // One byte less than the zeroed buffer, so the text always ends in a NUL.
  size_t len = sizeof buf - 1;
  std::string machine;
  if (platform::sysctlbyname("hw.machine", buf, &len, nullptr, 0) == 0) machine = buf;
  struct Row {
    std::vector<const char*> ids;
    const char* name;
  };
  static const Row rows[] = {
      {{"iPhone1,1"}, "iPhone 2G"},
      {{"iPhone1,2"}, "iPhone 3G"},
      {{"iPhone2,1"}, "iPhone 3GS"},
      {{"iPhone3,1", "iPhone3,2", "iPhone3,3"}, "iPhone 4"},
      {{"iPhone4,1"}, "iPhone 4S"},
      {{"iPhone5,1", "iPhone5,2"}, "iPhone 5"},
      {{"iPhone5,3", "iPhone5,4"}, "iPhone 5C"},
      {{"iPhone6,1", "iPhone6,2"}, "iPhone 5S"},
      {{"iPhone7,1"}, "iPhone6 Plus"},
      {{"iPhone7,2"}, "iPhone6"},
      {{"iPod1,1"}, "iPod Touch (1 Gen)"},
      {{"iPod2,1"}, "iPod Touch (2 Gen)"},
      {{"iPod3,1"}, "iPod Touch (3 Gen)"},
      {{"iPod4,1"}, "iPod Touch (4 Gen)"},
      {{"iPod5,1"}, "iPod Touch (5 Gen)"},
      {{"iPad1,1"}, "iPad"},
      {{"iPad1,2"}, "iPad 3G"},
      {{"iPad2,1", "iPad2,2", "iPad2,3", "iPad2,4"}, "iPad 2"},
      {{"iPad2,5", "iPad2,6", "iPad2,7"}, "iPad Mini"},
      {{"iPad3,1", "iPad3,2", "iPad3,3"}, "iPad 3"},
      {{"iPad3,4", "iPad3,5", "iPad3,6"}, "iPad 4"},
      {{"iPad4,1", "iPad4,2", "iPad4,3", "iPad4,4"}, "iPad Air"},
      {{"i386", "x86_64"}, "Simulator"},
  };
  for (const Row& r : rows)
    for (const char* id : r.ids)
      if (machine == id) return r.name;
  // An identifier without a row is returned as it is, and a failed lookup as "".
  return machine;
}
