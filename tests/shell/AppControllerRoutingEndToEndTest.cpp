// Other apps returning to the game end to end: gameshell against the platform simulator, an
// events file playing the player and the returning app. (The Alipay client's return is in the
// payment end-to-end tests.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EndToEnd.h"
#include "platform/Json.h"
#include "platform/Value.h"
#include "sim/Simulator.h"
#include "support/TestBundle.h"
#include "support/TestSupport.h"

namespace {

using testsupport::TempDir;
using testsupport::writeFile;

const char kLoginScript[] = "SDKUtil:openLogin()\n";

using endtoend::bridgeRequest;
using testsupport::HostRun;

class AppControllerRoutingEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(sim_.start()) << sim_.error(); }
  void TearDown() override { sim_.stop(); }

  void writeBundle(const char* script, const char* scheme) {
    platform::Value info = *platform::parseJson(R"({"CFBundleIdentifier": "com.example.star",
        "CFBundleURLTypes": [{"CFBundleURLSchemes": [")" +
                                                std::string(scheme) + R"("]}]})");
    bundle_.writeInfo(info);
    writeFile(bundle_ / "src/main.lua", script);
  }

  HostRun run(const std::string& events) {
    TempDir dir, home;
    writeFile(dir / "device.json",
              R"({"installedSchemes": ["vmironmarch"], "network": {"status": "wifi"}})");
    return endtoend::runAgainst(sim_, bundle_.path(), home.path(), events,
                                {"--device", (dir / "device.json").string()});
  }

  sim::Simulator sim_;
  testsupport::TestBundle bundle_;
};

// The companion app signs the player in and returns through the game's login scheme; the
// login page hears of it.
TEST_F(AppControllerRoutingEndToEndTest, CompanionQuickLoginReachesTheLoginPage) {
  writeBundle(kLoginScript, "vm1297042507");
  HostRun r =
      run("await login-page loaded\n"
          "page-navigate " +
          bridgeRequest("quickIrmLogin", 5) +
          "\n"
          "await open-url VMIronmarch://option=login&appSchemes=vm1297042507\n"
          "open-url vm1297042507://option=login&accountID=10001&accountSession="
          "SESSCANARY42&accountName=player com.velmora.ironmarch\n"
          "await web-eval quickIrmLoginSuccess\n"
          "quit\n");
  EXPECT_TRUE(
      r.traced("incoming-url vm1297042507://option=login&accountID=10001&accountSession=…"
               "&accountName=player com.velmora.ironmarch"))
      << r.result.out;
  EXPECT_TRUE(r.traced("web-eval quickIrmLoginSuccess(")) << r.result.out;
  EXPECT_FALSE(r.traced("quickIrmLoginFailure")) << r.result.out;
  auto asked = sim_.requests(sim::Site::Login, "/oauth/OAuthToken.asmx/TelUserLogin");
  EXPECT_EQ(asked.size(), 1u);
  EXPECT_EQ(r.result.out.find("SESSCANARY42"), std::string::npos);
  EXPECT_EQ(r.result.err.find("SESSCANARY42"), std::string::npos);
}

}  // namespace
