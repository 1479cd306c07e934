// The simulator's pages as served: what the server writes into them (escaped for its place), the
// autoplay steps each page is given, the page marks, and the report addresses.
#include <cstdio>
#include <regex>

#include "SimFixture.h"
#include "sim/Text.h"

using sim::Site;

namespace {

size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
  return n;
}

std::string css(unsigned rgb) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06X", rgb);
  return text;
}

// The step the server wrote into a page.
std::string autoplayOf(const std::string& page) {
  std::smatch m;
  if (!std::regex_search(page, m, std::regex("var autoplay = '([^']*)';"))) return "<none>";
  return m[1];
}

class SimulatorPagesTest : public simtest::SimTest {
 protected:
  std::string body(Site site, const std::string& target) {
    auto res = get(site, target);
    if (!res || res->status != 200) return "";
    return res->body;
  }
  std::string loginPage() { return body(Site::LoginPage, "/sdk2/index.html"); }
  std::string rechargePage(const std::string& target = "/pay/index.aspx?price=6") {
    return body(Site::Recharge, target);
  }
};

TEST_F(SimulatorPagesTest, AutoplayStepsGoInOrderEachToThePageOfItsKind) {
  sim::Options o;
  o.autoplay = {"alipay", "signin", "callbackgame", "xqtweixin"};
  startSim(o);
  struct Served {
    bool login;
    const char* target;
    const char* step;
  } served[] = {
      {true, "/sdk2/index.html", ""},  // the next step is a recharge page's
      {false, "/pay/index.aspx?price=6", "alipay"},
      {false, "/pay/gamelist.aspx", ""},  // the next step is the login page's
      {true, "/sdk2/index.html", "signin"},
      {true, "/sdk2/index.html", ""},
      {false, "/pay/cp.aspx?amount=1", "callbackgame"},
      {false, "/pay/index.aspx", "xqtweixin"},
      {false, "/pay/index.aspx", ""},
      {true, "/sdk2/index.html", ""},
  };
  for (auto& s : served) {
    SCOPED_TRACE(s.target);
    EXPECT_EQ(autoplayOf(body(s.login ? Site::LoginPage : Site::Recharge, s.target)), s.step);
  }
}

TEST_F(SimulatorPagesTest, WithoutAutoplayThePagesWaitAndUnknownStepsAreRefused) {
  EXPECT_EQ(autoplayOf(loginPage()), "");
  EXPECT_EQ(autoplayOf(rechargePage()), "");
  // Other requests on a page's site use up nothing.
  sim::Options o;
  o.autoplay = {"signin"};
  startSim(o);
  ASSERT_TRUE(get(Site::LoginPage, "/sdk2/signin?mod=callbackLogin"));
  ASSERT_TRUE(post(Site::LoginPage, "/sdk2/report", "{}", "text/plain"));
  EXPECT_EQ(autoplayOf(loginPage()), "signin");

  o.autoplay = {"signin", "paypal"};
  sim::Simulator bad(o);
  EXPECT_FALSE(bad.start());
  EXPECT_NE(bad.error().find("\"paypal\""), std::string::npos) << bad.error();
}

TEST_F(SimulatorPagesTest, EachPageShowsItsOwnMarkColour) {
  struct Case {
    std::string page;
    unsigned own, other;
  } cases[] = {{loginPage(), sim::kLoginPageMarkColour, sim::kRechargePageMarkColour},
               {rechargePage(), sim::kRechargePageMarkColour, sim::kLoginPageMarkColour}};
  EXPECT_EQ(css(sim::kLoginPageMarkColour), "#FF00FF");
  for (auto& c : cases) {
    std::string own = css(c.own);
    std::string other = css(c.other);
    EXPECT_NE(c.page.find("<div id=\"sim-mark\"></div>"), std::string::npos);
    EXPECT_NE(c.page.find("#sim-mark { position: fixed; left: 0; top: 0; width: 48px; height: "
                          "48px; background: " +
                          own + ";"),
              std::string::npos)
        << c.page;
    EXPECT_EQ(count(c.page, own), 1u);
    EXPECT_EQ(count(c.page, other), 0u);
  }
}

TEST_F(SimulatorPagesTest, HostileQueryValuesStayTextInTheRechargePage) {
  const std::string name = "\"><script>alert(1)</script>";
  const std::string price = "6' onclick='x&amp;";
  std::string page =
      rechargePage("/pay/index.aspx?goodsName=" + sim::percentEncode(name) +
                   "&price=" + sim::percentEncode(price) + "&userId=%3C%2Fscript%3E");
  ASSERT_FALSE(page.empty());
  // The page's own script element is the only one.
  EXPECT_EQ(count(page, "<script"), 1u);
  EXPECT_EQ(count(page, "</script"), 1u);
  EXPECT_EQ(page.find("onclick='x"), std::string::npos);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(page, m, std::regex("<p id=\"order\">([^<]*)</p>")));
  EXPECT_EQ(m[1].str(), "SIM100001 " + sim::htmlEscape(name) + " " + sim::htmlEscape(price));
  // The markers carry the values as they came, inside Base64.
  ASSERT_TRUE(std::regex_search(page, m, std::regex("id=\"alipay\" data-marker=\"([^\"]*)\"")));
  std::string marker = m[1];
  auto order = sim::base64Decode(marker.substr(marker.find("&amp;val=") + 9));
  ASSERT_TRUE(order);
  EXPECT_NE(order->find("subject=\"" + name + "\""), std::string::npos) << *order;
}

TEST_F(SimulatorPagesTest, ServerTextsInTheLoginPageAreScriptLiterals) {
  sim::Options o;
  o.uid = "1'+alert(1)+'";
  o.uname = "</script><script>alert(2)</script>";
  o.token = "a\\'\n\xE2\x80\xA8z";
  startSim(o);
  std::string page = loginPage();
  EXPECT_EQ(count(page, "<script"), 1u);
  EXPECT_NE(page.find("var account = {uid: '" + sim::jsText(o.uid) + "', uname: '" +
                      sim::jsText(o.uname) + "', token: '" + sim::jsText(o.token) + "'};"),
            std::string::npos);
  EXPECT_NE(page.find("var signinURL = '" + sim_->url(Site::LoginPage, "/sdk2/signin?mod=") + "';"),
            std::string::npos);
  // The result link is an HTML attribute.
  EXPECT_NE(page.find("href=\"" + sim::htmlEscape(sim_->loginResultURL()) + "\""),
            std::string::npos);
  for (const char* method : {"'getLoginConfig'", "'getUniqueValue'", "'findUser'", "'addUser'",
                             "'getSDKVersion'", "'/sdk2/report'"})
    EXPECT_NE(page.find(method), std::string::npos) << method;
}

TEST_F(SimulatorPagesTest, ReportsAreAnsweredRecordedAndRead) {
  struct Case {
    Site site;
    const char* path;
    std::string body;
    bool read;
  } cases[] = {
      {Site::LoginPage, "/sdk2/report",
       R"({"method":"getLoginConfig","type":"object","value":["{\"appId\":\"1\"}"]})", true},
      {Site::LoginPage, "/sdk2/report", R"({"method":"addUser","type":"undefined"})", true},
      {Site::LoginPage, "/sdk2/report", "not json", false},
      {Site::LoginPage, "/sdk2/report", R"({"type":"object","value":1})", false},
      {Site::LoginPage, "/sdk2/report", std::string(R"({"method":"findUser"})") + '\0', false},
      {Site::Recharge, "/pay/report",
       R"({"method":"query","type":"object","value":{"price":"6","x":"<"}})", true},
  };
  for (auto& c : cases) {
    auto res = post(c.site, c.path, c.body, "text/plain;charset=UTF-8");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 204) << c.body;
  }
  auto login = sim_->pageReports(Site::LoginPage);
  ASSERT_EQ(login.size(), 2u);
  EXPECT_EQ(login[0].method, "getLoginConfig");
  EXPECT_EQ(login[0].type, "object");
  EXPECT_EQ(login[0].valueJson, R"(["{\"appId\":\"1\"}"])");
  EXPECT_EQ(login[1].method, "addUser");
  EXPECT_EQ(login[1].type, "undefined");
  EXPECT_EQ(login[1].valueJson, "");
  auto recharge = sim_->pageReports(Site::Recharge);
  ASSERT_EQ(recharge.size(), 1u);
  EXPECT_EQ(recharge[0].valueJson, R"({"price":"6","x":"<"})");
  EXPECT_TRUE(sim_->pageReports(Site::Tolva).empty());
  // Every report is recorded as it came, the unreadable ones too.
  auto recorded = sim_->requests(Site::LoginPage, "/sdk2/report");
  ASSERT_EQ(recorded.size(), 5u);
  EXPECT_EQ(recorded[2].body, "not json");
}

}  // namespace
