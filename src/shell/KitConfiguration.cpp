// The defaults are the application's own registrations with the sharing service, Weibo and
// WeChat; a build or a test names others with --set.
#include "shell/KitConfiguration.h"

#include "platform/Settings.h"

ShareKeys shareKeysFromSettings() {
  const auto& s = platform::Settings::shared();
  ShareKeys k;
  k.shareAppKey = s.get("share.appKey", "7c4f19e2a06d");
  k.weiboAppKey = s.get("weibo.appKey", "60419352");
  k.weiboAppSecret = s.get("weibo.appSecret", "b5e8a2c71d0f6394e7a8b2c5d1f06e3a");
  k.weiboRedirectURL = s.get("weibo.redirectURL", "https://ironmarch.velmora.com/");
  k.wechatAppID = s.get("wechat.appID", "wx3e51c7a09f4b2d86");
  k.wechatAppSecret = s.get("wechat.appSecret", "e1f4096ad3b27c58e9a0f1d6c3b4a295");
  return k;
}
