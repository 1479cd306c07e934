// The sharing kit's keys, from the settings: share.appKey, weibo.appKey, weibo.appSecret,
// weibo.redirectURL, wechat.appID and wechat.appSecret. Never logged.
#pragma once

#include <string>

struct ShareKeys {
  std::string shareAppKey;
  std::string weiboAppKey;
  std::string weiboAppSecret;
  std::string weiboRedirectURL;
  std::string wechatAppID;
  std::string wechatAppSecret;
};

ShareKeys shareKeysFromSettings();
