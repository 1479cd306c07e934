// The defaults (in the settings table) are the application's own registrations with the
// sharing service, Weibo and WeChat; a build or a test names others with --set.
#include "shell/KitConfiguration.h"

#include "platform/Settings.h"

ShareKeys shareKeysFromSettings() {
  const auto& s = platform::Settings::shared();
  ShareKeys k;
  k.shareAppKey = s.get("share.appKey");
  k.weiboAppKey = s.get("weibo.appKey");
  k.weiboAppSecret = s.get("weibo.appSecret");
  k.weiboRedirectURL = s.get("weibo.redirectURL");
  k.wechatAppID = s.get("wechat.appID");
  k.wechatAppSecret = s.get("wechat.appSecret");
  return k;
}
