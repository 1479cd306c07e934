// A fixture for the payment kits' tests: no Alipay order and no WeChat-pay payment before or
// after each test.
#pragma once

#include <gtest/gtest.h>

#include "platform/kits/AlipaySDK.h"
#include "platform/kits/WeChatPay.h"

class PaymentKitsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::AlipaySDK::defaultService().reset();
    platform::WeChatPayMerchantClient::reset();
  }
  void TearDown() override { SetUp(); }
};
