// Payments end to end: gameshell runs a script that asks "SDKUtil" for a payment, the platform
// simulator serves the configuration service and the recharge pages, and an events file plays
// the player and the payment clients. Each payment ends with one script event.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EndToEnd.h"
#include "platform/Json.h"
#include "platform/Value.h"
#include "platform/kits/AlipaySDK.h"
#include "sim/Simulator.h"
#include "support/TestBundle.h"
#include "support/TestSupport.h"

namespace {

using testsupport::TempDir;
using testsupport::writeFile;

const char kScript[] = R"lua(
local dispatcher = cc.Director:getInstance():getEventDispatcher()
for _, name in ipairs({"pay_give_up", "pay_success", "pay_failure"}) do
  dispatcher:addCustomEventListener(name, function() print("event " .. name) end)
end
SDKUtil:payment('{"areaId": "3", "roleId": 77, "price": 6, "sdkUserId": "u1",' ..
                ' "proName": "钻石 60", "proId": "p60", "memo": "m"}')
)lua";

using testsupport::HostRun;

class AppDelegatePaymentEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim_.start()) << sim_.error();
    platform::Value info = *platform::parseJson(R"({"CFBundleIdentifier": "com.example.star",
        "CFBundleURLTypes": [{"CFBundleURLSchemes": ["abc"]}]})");
    bundle_.writeInfo(info);
    writeFile(bundle_ / "src/main.lua", kScript);
  }
  void TearDown() override { sim_.stop(); }

  HostRun run(const std::string& events, const std::vector<std::string>& extra = {}) {
    TempDir home;
    return endtoend::runAgainst(sim_, bundle_.path(), home.path(), events, extra);
  }

  sim::Simulator sim_;
  testsupport::TestBundle bundle_;
};

using Events = std::vector<std::string>;

TEST_F(AppDelegatePaymentEndToEndTest, ClosingTheLoadedPageGivesUpTheOrder) {
  HostRun r =
      run("await web-finish /pay/index.aspx\n"
          "tap 关闭\n"
          "await dispatch pay_give_up\n"
          "quit\n");
  EXPECT_EQ(r.after("event "), Events{"pay_give_up"}) << r.result.out;
  auto asked = sim_.requests(sim::Site::Recharge, "/pay/index.aspx");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].param("goodsName"), "钻石 60");
  EXPECT_EQ(asked[0].param("gameId"), "1297042507");
}

TEST_F(AppDelegatePaymentEndToEndTest, AlipaySuccessPostsTheResultBackAndEndsInSuccess) {
  HostRun r =
      run("await web-finish /pay/index.aspx\n"
          "page-navigate " +
          sim_.alipayMarkerURL("out_trade_no=\"N1\"&total_fee=\"6\"") +
          "\n"
          "alipay-result {\"resultStatus\":\"9000\",\"memo\":\"\",\"result\":\"ok\"}\n"
          "await web-finish /sdk/alipay_callback.aspx\n"
          "tap 关闭\n"
          "await dispatch pay_success\n"
          "quit\n");
  EXPECT_EQ(r.after("event "), Events{"pay_success"}) << r.result.out;
  auto posted = sim_.requests(sim::Site::AlipayCallback, "/sdk/alipay_callback.aspx");
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].method, "POST");
  auto back = sim::decodeAlipayPostBack(posted[0].body);
  ASSERT_TRUE(back) << posted[0].body;
  EXPECT_EQ(back->resultStatus, "9000");
  EXPECT_EQ(back->memo, "");
  EXPECT_EQ(back->result, "ok");
}

TEST_F(AppDelegatePaymentEndToEndTest, AlipayReturnThroughTheApplicationReachesThePostBack) {
  std::string back = platform::AlipaySDK::returnURL(
      "abc", *platform::parseJson(R"({"resultStatus":"9000","memo":"m","result":"by-url"})"));
  HostRun r =
      run("await web-finish /pay/index.aspx\n"
          "page-navigate " +
          sim_.alipayMarkerURL("out_trade_no=\"N2\"") +
          "\n"
          "open-url " +
          back +
          " com.alipay.iphoneclient\n"
          "await web-finish /sdk/alipay_callback.aspx\n"
          "tap 关闭\n"
          "await dispatch pay_success\n"
          "quit\n");
  EXPECT_EQ(r.after("event "), Events{"pay_success"}) << r.result.out;
  EXPECT_TRUE(r.traced("incoming-url abc://safepay/")) << r.result.out;
  auto posted = sim_.requests(sim::Site::AlipayCallback, "/sdk/alipay_callback.aspx");
  ASSERT_EQ(posted.size(), 1u);
  auto result = sim::decodeAlipayPostBack(posted[0].body);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->result, "by-url");
}

TEST_F(AppDelegatePaymentEndToEndTest, WeChatPayCancelLeavesTheOrderToBeGivenUp) {
  HostRun r =
      run("await web-finish /pay/index.aspx\n"
          "page-navigate " +
          sim_.wechatMarkerURL(R"({"mhtOrderNo":"N1"})") +
          "\n"
          "wechatpay-result 支付被取消\n"
          "tap 确定\n"
          "tap 关闭\n"
          "await dispatch pay_give_up\n"
          "quit\n");
  EXPECT_EQ(r.after("event "), Events{"pay_give_up"}) << r.result.out;
}

TEST_F(AppDelegatePaymentEndToEndTest, AFailedConfigurationRequestEndsInFailure) {
  struct Case {
    const char* fault;
    std::vector<std::string> extra;
  } cases[] = {
      {"payment-400", {}},
      {"payment-loop", {}},
      {"payment-slow", {"--set", "http.timeoutScale=0.2"}},
  };
  for (auto& c : cases) {
    sim_.clearFaults();
    sim_.clearRequests();
    ASSERT_TRUE(sim_.setFault(c.fault));
    HostRun r = run("await dispatch pay_failure\nquit\n", c.extra);
    EXPECT_EQ(r.after("event "), Events{"pay_failure"}) << c.fault << r.result.out;
    EXPECT_TRUE(sim_.requests(sim::Site::Recharge, "/pay/index.aspx").empty()) << c.fault;
  }
}

}  // namespace
