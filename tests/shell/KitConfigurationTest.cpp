// The sharing kit's keys from the settings: their defaults, and every one overridden.
#include <gtest/gtest.h>

#include <string>

#include "platform/Settings.h"
#include "shell/KitConfiguration.h"

namespace {

// Reads the sharing keys twice from the process-wide settings: once when they are empty, to see
// the built-in defaults, and once after all six names are set. The settings are cleared on entry
// and on exit, because values left there would leak into other tests of the same process.
TEST(KitConfigurationTest, DefaultsAndOverrides) {
  auto& settings = platform::Settings::shared();
  settings.clear();
  ShareKeys d = shareKeysFromSettings();
  EXPECT_EQ(d.shareAppKey, "7c4f19e2a06d");
  EXPECT_EQ(d.weiboAppKey, "60419352");
  EXPECT_EQ(d.weiboAppSecret, "b53810017aef72574345486318f603ff");
  EXPECT_EQ(d.weiboRedirectURL.rfind("https://", 0), 0u);
  EXPECT_EQ(d.wechatAppID, "wx3e51c7a09f4b2d86");
  EXPECT_EQ(d.wechatAppSecret, "e1eff4545ebad09f862b5f2c413218be");
  // Each value is "v-" plus its own key, so a field filled from the wrong key fails below.
  for (const char* key : {"share.appKey", "weibo.appKey", "weibo.appSecret", "weibo.redirectURL",
                          "wechat.appID", "wechat.appSecret"})
    settings.set(key, std::string("v-") + key);
  ShareKeys o = shareKeysFromSettings();
  EXPECT_EQ(o.shareAppKey, "v-share.appKey");
  EXPECT_EQ(o.weiboAppKey, "v-weibo.appKey");
  EXPECT_EQ(o.weiboAppSecret, "v-weibo.appSecret");
  EXPECT_EQ(o.weiboRedirectURL, "v-weibo.redirectURL");
  EXPECT_EQ(o.wechatAppID, "v-wechat.appID");
  EXPECT_EQ(o.wechatAppSecret, "v-wechat.appSecret");
  settings.clear();
}

}  // namespace
