// The recharge centre on the real browser: a page of another origin that the recharge page sends
// the web view to raises every payment marker from its own buttons and starts nothing; back on
// the recharge page, its own button pays.
#include <algorithm>

#include "PaymentScreenFixture.h"
#include "support/LocalHttpServer.h"

namespace paymenttest {
namespace {

class VMPaymentBrowserTest : public PaymentScreenTest {
 protected:
  void SetUp() override {
    PaymentScreenTest::SetUp();
    platform::Settings::shared().set("webview.engine", "chromium");
  }
  void TearDown() override {
    PaymentScreenTest::TearDown();
    other_.stop();
  }
  std::string eval(const std::string& script) {
    return screen_->paymentWebView()->stringByEvaluatingJavaScriptFromString(script);
  }
  size_t count(const std::string& part) {
    auto all = logs();
    return static_cast<size_t>(std::count_if(all.begin(), all.end(), [&](const std::string& l) {
      return l.find(part) != std::string::npos;
    }));
  }
  testsupport::LocalHttpServer other_;
};

TEST_F(VMPaymentBrowserTest, AForeignPagesMarkersStartNothing) {
  const std::string markers[] = {sim_.alipayMarkerURL("out_trade_no=\"F1\""),
                                 sim_.wechatMarkerURL(R"({"mhtOrderNo":"F2","sign":"s"})"),
                                 sim_.backMarkerURL()};
  std::string body =
      "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>foreign</title><script>"
      "var raised = [];"
      "function raise(b) { raised.push(b.id); window.location.href = b.getAttribute('data-m'); }"
      "</script></head><body>";
  int n = 0;
  for (const auto& m : markers) {
    body += "<button id=\"m" + std::to_string(n++) + "\" data-m=\"" + m +
            "\" onclick=\"raise(this)\">m</button>";
  }
  body += "</body></html>";
  other_.server().Get("/foreign", [body](const httplib::Request&, httplib::Response& res) {
    res.set_content(body, "text/html; charset=utf-8");
  });
  ASSERT_GT(other_.start(), 0);

  show(0);
  ASSERT_STREQ(screen_->paymentWebView()->engineName(), "chromium");
  waitForPage("/pay/index.aspx");
  eval("location.href = '" + other_.url("/foreign") + "'");
  waitForPage("/foreign");
  ASSERT_EQ(eval("document.title"), "foreign");

  const std::string ignored = "marker from a page not of the payment service, ignored";
  for (size_t i = 0; i < std::size(markers); ++i) {
    SCOPED_TRACE(markers[i]);
    eval("document.getElementById('m" + std::to_string(i) + "').click()");
    ASSERT_TRUE(runUntil([&] { return count(ignored) == i + 1; }));
  }
  // The page raised them all, and stays as it was; no kit was called, nothing was paid or closed.
  EXPECT_EQ(eval("raised.join(',')"), "m0,m1,m2");
  EXPECT_EQ(*screen_->paymentWebView()->currentPageURL(), other_.url("/foreign"));
  EXPECT_TRUE(platform::AlipaySDK::defaultService().payOrders().empty());
  EXPECT_TRUE(platform::WeChatPayMerchantClient::startedClients().empty());
  EXPECT_TRUE(flow_->events.empty());
  EXPECT_TRUE(flow_->screenShown());
  EXPECT_TRUE(buttonsEnabled());

  // The recharge page's own button, back in the history, pays.
  ASSERT_TRUE(tap("返回"));
  waitForPage("/pay/index.aspx");
  eval("document.getElementById('alipay').click()");
  ASSERT_TRUE(runUntil([] { return !platform::AlipaySDK::defaultService().payOrders().empty(); }));
  auto orders = platform::AlipaySDK::defaultService().payOrders();
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_EQ(orders[0].scheme, "abc");
  EXPECT_EQ(count(ignored), std::size(markers));
}

}  // namespace
}  // namespace paymenttest
