// Sign-in end to end: gameshell runs a script that opens the login page served by the platform
// simulator, an events file plays the page (bridge requests, the login result URL) and the
// network, and the run's output is read back. Every wait is an "await" on a trace line.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "EndToEnd.h"
#include "platform/Value.h"
#include "sim/Simulator.h"
#include "support/TestBundle.h"
#include "support/TestSupport.h"

namespace {

using testsupport::TempDir;
using testsupport::writeFile;

const char kToken[] = "CANARYLOGINTOKEN5150";
const char kSavedToken[] = "CANARYSAVEDTOKEN7788";
const char kSavedName[] = "canarysaved";
const char kTolvaKey[] = "cafe0123456789abcdef0123456789";
const char kRegCode[] = "CANARYREGCODE0042";
const char kVendorId[] = "0C1D2E3F-4A5B-4C6D-8E7F-A0B1C2D3E4F5";

const char kScript[] = R"lua(
local cjson = require("cjson")
print("before=[" .. SDKUtil:getLoginInfo() .. "]")
print("uuid=" .. SystemUtil:getUUID(true))
local dispatcher = cc.Director:getInstance():getEventDispatcher()
dispatcher:addCustomEventListener("login_data_refesh", function()
  local t = cjson.decode(SDKUtil:getLoginInfo())
  local p = cjson.decode(t.param)
  local n = 0
  for _ in pairs(t) do n = n + 1 end
  print("login type=" .. t.type .. " uid=" .. t.uid .. " uname=" .. t.uname .. " login=" ..
        t.login .. " members=" .. n .. " token-ok=" .. tostring(t.token == "CANARYLOGINTOKEN5150"))
  print("param logintype=" .. p.logintype .. " account=" .. p.account .. " accountid=" ..
        p.accountid .. " guestid=[" .. p.guestid .. "] token-ok=" ..
        tostring(p.token == "CANARYLOGINTOKEN5150"))
end)
SDKUtil:openLogin()
)lua";

using endtoend::bridgeRequest;

using testsupport::HostRun;

class AppDelegateLoginEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::Options options;
    options.token = kToken;
    sim_ = std::make_unique<sim::Simulator>(options);
    ASSERT_TRUE(sim_->start()) << sim_->error();
    platform::Value info = platform::Value::Dictionary{};
    info.set("CFBundleIdentifier", "com.example.star");
    info.set("CFBundleDisplayName", "Star");
    bundle_.writeInfo(info);
    writeFile(bundle_ / "src/main.lua", kScript);
    writeFile(device_ / "device.json", std::string(R"({"identifierForVendor": ")") + kVendorId +
                                           R"(", "installedSchemes": ["vmironmarch"],)" +
                                           R"( "network": {"status": "wifi"}})");
  }
  void TearDown() override {
    if (sim_) sim_->stop();
  }

  std::string loginPage() const { return sim_->url(sim::Site::LoginPage, "/sdk2/index.html"); }
  std::string loginResult(const std::string& query) const {
    return sim_->url(sim::Site::Login, "/oauth/loginSDK.aspx") + query;
  }

  HostRun run(const TempDir& home, const std::string& events, int status = 0) {
    return endtoend::runAgainst(
        *sim_, bundle_.path(), home.path(), events,
        {"--device", (device_ / "device.json").string(), "--set", "login.probeHost=probe.example",
         "--set", std::string("tolva.key=") + kTolvaKey, "--set",
         std::string("login.regCode=") + kRegCode},
        status);
  }

  // Neither standard error nor any trace line holds these.
  static void expectNowhereInLogs(const HostRun& r, const std::vector<std::string>& secrets) {
    for (const auto& s : secrets) {
      EXPECT_EQ(r.result.err.find(s), std::string::npos) << s << " logged:\n" << r.result.err;
      for (const auto& t : r.traces) EXPECT_EQ(t.find(s), std::string::npos) << s << " in " << t;
    }
  }

  std::unique_ptr<sim::Simulator> sim_;
  testsupport::TestBundle bundle_;
  TempDir device_;
};

TEST_F(AppDelegateLoginEndToEndTest, SignInSavesAnAccountAndRaisesTheLoginEvent) {
  TempDir home;
  std::string account = std::string(R"({"uid":"30003","uname":")") + kSavedName + R"(","token":")" +
                        kSavedToken + "\"}";
  HostRun r = run(home,
                  "await login-page loaded\n"
                  "page-navigate " +
                      bridgeRequest("getSDKVersion", 7) +
                      "\n"
                      "await web-eval NativeBridge.resultForCallback(7,\n"
                      "page-navigate " +
                      bridgeRequest("getLoginConfig", 11) +
                      "\n"
                      "page-navigate " +
                      bridgeRequest("getUniqueValue", 12) +
                      "\n"
                      "page-navigate " +
                      bridgeRequest("addUser", 8, account) +
                      "\n"
                      "await web-eval NativeBridge.resultForCallback(8,\n"
                      "page-navigate " +
                      bridgeRequest("findUser", 9) +
                      "\n"
                      "await web-eval NativeBridge.resultForCallback(9,\n"
                      "page-navigate " +
                      bridgeRequest("openApp", 10, R"({"URLSchemes":"vmironmarch"})") +
                      "\n"
                      "await open-url vmironmarch\n"
                      "page-navigate " +
                      loginResult("?mod=callbackLogin&token=" + std::string(kToken) +
                                  "&uid=10001&username=player") +
                      "\n"
                      "await dispatch login_data_refesh\n"
                      "quit\n");
  EXPECT_TRUE(r.printed("before=[]"));
  EXPECT_TRUE(
      r.printed("login type=LoginType_Common uid=10001 uname=player login=success "
                "members=6 token-ok=true"))
      << r.result.out;
  EXPECT_TRUE(
      r.printed("param logintype=LoginType_Common account=player accountid=10001 "
                "guestid=[] token-ok=true"))
      << r.result.out;
  EXPECT_TRUE(r.traced("web-eval NativeBridge.resultForCallback(7,"));
  // Replies that carry the configuration, the identifier or saved accounts are withheld.
  EXPECT_TRUE(std::regex_search(
      r.result.out,
      std::regex(R"(web-eval NativeBridge\.resultForCallback\(9,<\d+ bytes withheld>\))")))
      << r.result.out;
  EXPECT_TRUE(r.traced("web-eval NativeBridge.resultForCallback(11,<"));
  EXPECT_TRUE(r.traced("web-eval NativeBridge.resultForCallback(12,<"));
  EXPECT_TRUE(r.traced("open-url vmironmarch://"));
  EXPECT_EQ(r.count("dispatch login_data_refesh"), 1);

  // The canary: no token, saved account, key or device identifier in any log or trace line.
  std::string uuid;
  for (const auto& o : r.output) {
    if (o.rfind("uuid=", 0) == 0) uuid = o.substr(5);
  }
  ASSERT_EQ(uuid.size(), 32u);
  expectNowhereInLogs(r, {kToken, kSavedToken, kSavedName, kTolvaKey, kRegCode, kVendorId, uuid});
}

TEST_F(AppDelegateLoginEndToEndTest, SavedAccountsSurviveARestart) {
  TempDir home;
  std::string account = std::string(R"({"uid":"30003","uname":")") + kSavedName + R"(","token":")" +
                        kSavedToken + "\"}";
  std::string find = "page-navigate " + bridgeRequest("findUser", 9) +
                     "\n"
                     "await web-eval NativeBridge.resultForCallback(9,\nquit\n";
  auto withheld = [](const HostRun& r) {
    std::smatch m;
    std::regex re(R"(resultForCallback\(9,<(\d+) bytes withheld>\))");
    return std::regex_search(r.result.out, m, re) ? std::stoi(m[1]) : -1;
  };
  HostRun first = run(home,
                      "await login-page loaded\n"
                      "page-navigate " +
                          bridgeRequest("addUser", 8, account) +
                          "\n"
                          "await web-eval NativeBridge.resultForCallback(8,\n" +
                          find);
  HostRun again = run(home, "await login-page loaded\n" + find);
  TempDir otherHome;
  HostRun fresh = run(otherHome, "await login-page loaded\n" + find);
  ASSERT_GT(withheld(fresh), 0);
  EXPECT_GT(withheld(first), withheld(fresh));
  EXPECT_EQ(withheld(again), withheld(first));
}

TEST_F(AppDelegateLoginEndToEndTest, PageOnAnotherOriginGetsNothing) {
  TempDir home;
  std::string other = sim_->url(sim::Site::Recharge, "/pay/index.aspx");
  HostRun r = run(home,
                  "await login-page loaded\n"
                  "page-navigate " +
                      other +
                      "\n"
                      "await login-page loaded " +
                      sim_->baseURL(sim::Site::Recharge) +
                      "\n"
                      "page-navigate " +
                      bridgeRequest("getSDKVersion", 7) +
                      "\n"
                      "page-navigate " +
                      loginPage() +
                      "\n"
                      "await login-page loaded " +
                      loginPage() +
                      "\n"
                      "page-navigate " +
                      bridgeRequest("getSDKVersion", 9) +
                      "\n"
                      "await web-eval NativeBridge.resultForCallback(9,\n"
                      "quit\n");
  EXPECT_FALSE(r.traced("resultForCallback(7,")) << r.result.out;
  EXPECT_TRUE(r.traced("resultForCallback(9,"));
}

TEST_F(AppDelegateLoginEndToEndTest, OneAlertPerLossOfNetwork) {
  TempDir home;
  const std::string alert = "alert 提示|当前为无网络状态，请检测网络设置。|确定";
  HostRun r = run(home,
                  "await login-page loaded\n"
                  "network none\n"
                  "await " +
                      alert +
                      "\n"
                      "network wifi\n"
                      "network none\n"
                      "await " +
                      alert +
                      "\n"
                      "network cellular\n"
                      "page-navigate " +
                      bridgeRequest("getSDKVersion", 7) +
                      "\n"
                      "await web-eval NativeBridge.resultForCallback(7,\n"
                      "quit\n");
  EXPECT_EQ(r.count(alert), 2) << r.result.out;
  // The page stayed open through both losses.
  EXPECT_TRUE(r.traced("resultForCallback(7,"));
}

TEST_F(AppDelegateLoginEndToEndTest, NoNetworkAtOpeningClosesThePage) {
  writeFile(device_ / "device.json", R"({"network": {"status": "none"}})");
  TempDir home;
  HostRun r = run(home,
                  "await alert |当前为无网络状态，请检测网络设置。|确定\n"
                  "page-navigate " +
                      bridgeRequest("getSDKVersion", 7) +
                      "\n"
                      "quit\n",
                  1);  // the page-navigate found no page to navigate
  EXPECT_EQ(r.count("alert |当前为无网络状态，请检测网络设置。|确定"), 1);
  EXPECT_NE(r.result.err.find("no web view is shown"), std::string::npos) << r.result.err;
}

}  // namespace
