// The login page and the login result address on their two origins, and the sign-in redirect.
#include "SimFixture.h"

using sim::Site;

namespace {

class LoginPagesTest : public simtest::SimTest {};

TEST_F(LoginPagesTest, PageAndResultAddressLiveOnTwoOrigins) {
  EXPECT_NE(sim_->baseURL(Site::LoginPage), sim_->baseURL(Site::Login));
  auto page = get(Site::LoginPage, "/sdk2/index.html");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
  for (const char* part : {"NativeBridge", "resultForCallback", "'ironmarch://'",
                           "quickIrmLoginSuccess", "quickTLLoginFailure"})
    EXPECT_NE(page->body.find(part), std::string::npos) << part;
  EXPECT_NE(page->body.find(sim_->url(Site::Login, "/oauth/loginSDK.aspx?mod=callbackLogin")),
            std::string::npos);

  auto result = get(Site::Login, "/oauth/loginSDK.aspx?mod=callbackLogin&token=T&uid=7&username=P");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  auto r = sim_->waitForRequest(Site::Login, "/oauth/loginSDK.aspx");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->query, "mod=callbackLogin&token=T&uid=7&username=P");
  EXPECT_EQ(r->param("username"), "P");
}

TEST_F(LoginPagesTest, LoginHostCanDifferByName) {
  sim::Options o;
  o.loginHost = "localhost";
  startSim(o);
  ASSERT_EQ(sim_->baseURL(Site::Login).rfind("http://localhost:", 0), 0u);
  EXPECT_EQ(sim_->baseURL(Site::LoginPage).rfind("http://127.0.0.1:", 0), 0u);
  auto page = get(Site::LoginPage, "/sdk2/index.html");
  ASSERT_TRUE(page);
  EXPECT_NE(page->body.find(sim_->url(Site::Login, "/oauth/loginSDK.aspx")), std::string::npos);
  auto result = get(Site::Login, "/oauth/loginSDK.aspx");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
}

TEST_F(LoginPagesTest, SignInRedirectsToTheLoginResultURL) {
  auto c = client(Site::LoginPage);
  c->set_follow_location(false);
  for (const char* mod : {"callbackLogin", "callbackGuest", "callbackTl"}) {
    auto res = c->Get((std::string("/sdk2/signin?mod=") + mod).c_str());
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 302);
    EXPECT_EQ(res->get_header_value("Location"), sim_->loginResultURL(mod));
  }
  EXPECT_EQ(sim_->loginResultURL("callbackGuest"),
            sim_->url(Site::Login, "/oauth/loginSDK.aspx") +
                "?mod=callbackGuest&token=sim-login-token&uid=10001&username=player");
}

}  // namespace
