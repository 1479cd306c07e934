// The README's first command, end to end: scripts/demo.sh starts the platform simulator, points
// the demo bundle at it and plays demo/events.txt; the demo scripts sign in and pay twice. The
// run's script events, trace, logs and payment log are read back, with canary values planted in
// the settings, the simulator and the device profile.
#include <gtest/gtest.h>

#include <memory>

#include <regex>
#include <string>
#include <vector>

#include "AppDelegateTestSupport.h"
#include "sim/Text.h"
#include "support/TestBundle.h"
#include "support/TestSupport.h"

namespace {

using testsupport::TempDir;
using testsupport::writeFile;

using demotest::DemoRun;
using demotest::kQuickLoginKey;
using demotest::kRegCode;
using demotest::kScriptKey;
using demotest::kShareKey;
using demotest::kTextureKey;
using demotest::kTolvaKey;
using demotest::kVendorId;
using demotest::kWeChatSecret;
using demotest::kWeiboSecret;
using demotest::runDemo;
using demotest::simulatorRunning;

// The demo's own token travels in the login result address of its events file.
std::string demoToken() {
  std::string events = testsupport::readFile(testsupport::sourceDir() / "demo/events.txt");
  std::smatch m;
  if (!std::regex_search(events, m, std::regex("[?&]token=([^&\\s]+)"))) return {};
  return m[1];
}

// The device identifier the demo's home holds, asked of SystemUtil in a second run.
std::string deviceUUID(const TempDir& work) {
  testsupport::TestBundle bundle(testsupport::demoInfo());
  writeFile(bundle / "src/main.lua", "print('uuid=' .. SystemUtil:getUUID(true))\nos.exit(0)\n");
  auto r = testsupport::runGameshell({"--bundle", bundle.path().string(), "--home",
                                      (work / "home").string(), "--device",
                                      (work / "device.json").string()});
  std::smatch m;
  return std::regex_search(r.out, m, std::regex("uuid=([0-9A-F]{32})")) ? std::string(m[1]) : "";
}

class AppDelegateDemoTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    work_ = std::make_unique<TempDir>();
    run_ = std::make_unique<DemoRun>(runDemo(*work_));
  }
  static void TearDownTestSuite() {
    run_.reset();
    work_.reset();
  }
  static inline std::unique_ptr<TempDir> work_;
  static inline std::unique_ptr<DemoRun> run_;
};

TEST_F(AppDelegateDemoTest, SignsInThenPaysTwiceWithOneEndingEach) {
  const DemoRun& r = *run_;
  ASSERT_EQ(r.result.exitCode, 0) << r.result.err << r.result.out;
  EXPECT_EQ(r.result.err.find("await"), std::string::npos) << "an await timed out:\n"
                                                           << r.result.err;
  EXPECT_EQ(testsupport::hostMessages(r.result.err), "");
  std::vector<std::string> flow;
  for (const auto& e : r.events) {
    if (e == "play_video_end" || e == "login_data_refesh" || e.rfind("pay_", 0) == 0)
      flow.push_back(e);
  }
  // The login page comes after the opening video; Alipay reported 9000; the WeChat-pay cancel
  // left the order unpaid, so closing the page gave it up.
  EXPECT_EQ(flow, (std::vector<std::string>{"play_video_end", "login_data_refesh", "pay_success",
                                            "pay_give_up"}))
      << r.result.out;
  // What the demo showed before sign-in and payment came: the modules and their own demos.
  for (const char* line :
       {"  hash         present", "  SystemUtil   present", "  SDKUtil      present",
        "  schema.core  present", "  sk           present",
        "md5(gameshell) = 2d421ac3c2f35270a6a5c2c6560c8ccc"})
    EXPECT_TRUE(r.printed(line)) << line;
  EXPECT_EQ(r.result.out.find("failed"), std::string::npos) << r.result.out;
  EXPECT_TRUE(r.printed("SDKUtil demo: signed in, uid 10001, login type LoginType_Common"))
      << r.result.out;
  EXPECT_TRUE(r.printed("SDKUtil demo: payment 2 ended with pay_give_up")) << r.result.out;
  for (const char* e : {"on_window_focus", "event_come_to_background", "event_come_to_foreground"})
    EXPECT_NE(std::find(r.events.begin(), r.events.end(), e), r.events.end()) << e;
  // The Alipay result was posted back to the payment service: Base64 of status 9000.
  std::smatch m;
  ASSERT_TRUE(std::regex_search(
      r.simRecord, m,
      std::regex(R"re("site":"alipay-callback"[^\n]*"body":"resultCode=([A-Za-z0-9+/=]+)")re")))
      << r.simRecord;
  auto postBack = sim::base64Decode(m[1].str());
  ASSERT_TRUE(postBack);
  EXPECT_NE(postBack->find("resultStatus={9000}"), std::string::npos) << *postBack;
  // What the run shows of the page bridge, the URLs it opened and the URLs it was handed.
  EXPECT_TRUE(r.tracedStarting("web-eval NativeBridge.resultForCallback(1,")) << r.result.out;
  EXPECT_TRUE(r.tracedStarting("open-url ")) << r.result.out;
  EXPECT_TRUE(r.tracedStarting("incoming-url ")) << r.result.out;
}

TEST_F(AppDelegateDemoTest, NoSecretInAnyLogTraceOrPaymentLog) {
  const DemoRun& r = *run_;
  ASSERT_EQ(r.result.exitCode, 0) << r.result.err;
  ASSERT_FALSE(r.paymentLog.empty());
  std::string uuid = deviceUUID(*work_);
  ASSERT_EQ(uuid.size(), 32u);
  std::string token = demoToken();
  ASSERT_GE(token.size(), 8u);
  for (const std::string& secret :
       {token, std::string(kTolvaKey), std::string(kRegCode), std::string(kQuickLoginKey),
        std::string(kScriptKey), std::string(kTextureKey), std::string(kShareKey),
        std::string(kWeiboSecret), std::string(kWeChatSecret), std::string(kVendorId), uuid}) {
    EXPECT_EQ(r.result.out.find(secret), std::string::npos) << secret << " on standard output";
    EXPECT_EQ(r.result.err.find(secret), std::string::npos) << secret << " logged";
    EXPECT_EQ(r.paymentLog.find(secret), std::string::npos) << secret << " in the payment log";
  }
}

TEST_F(AppDelegateDemoTest, SimulatorStopsWithTheRun) {
  const DemoRun& r = *run_;
  ASSERT_FALSE(r.simPorts.empty());
  EXPECT_FALSE(simulatorRunning(*work_));
}

}  // namespace
