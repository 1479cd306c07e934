// The application delegate's own route targets, the services' entry points: the Alipay client's
// return reaches the payment service.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kits/AlipaySDK.h"
#include "platform/kits/ShareKit.h"
#include "shell/AppController.h"

namespace {

using platform::ShareKit;
using platform::Value;

// The controller's own targets: the Alipay client's return reaches the Alipay client's result
// processing through the payment service, by either entry point.
TEST(AppControllerRoutingServiceTest, AlipayReturnReachesTheAlipayClient) {
  auto& alipay = platform::AlipaySDK::defaultService();
  alipay.reset();
  ShareKit::shared().reset();
  AppController controller;
  const std::string fromSource = "vm1297042507://safepay/?not-json";
  const std::string byPrefix = "com.alipay.iphoneclient://safepay/?not-json";
  EXPECT_TRUE(controller.applicationOpenURL(fromSource, "com.alipay.iphoneclient", Value()));
  EXPECT_TRUE(controller.applicationHandleOpenURL(byPrefix));
  EXPECT_EQ(alipay.processedURLs(), (std::vector<std::string>{fromSource, byPrefix}));
  EXPECT_TRUE(ShareKit::shared().handedURLs().empty());
  alipay.reset();
}

}  // namespace
