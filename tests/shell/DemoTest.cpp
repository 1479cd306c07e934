// The README's first command, end to end: scripts/demo.sh starts the platform simulator, points
// the demo bundle at it and plays demo/events.txt; the demo scripts sign in and pay twice. The
// run's script events, trace, logs and payment log are read back, with canary values planted in
// the settings, the simulator and the device profile.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "DemoRun.h"
#include "sim/Text.h"
#include "support/TestBundle.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;
using testsupport::writeFile;

const char kTolvaKey[] = "CANARYTOLVAKEY0c0ffee0123456789";
const char kRegCode[] = "CANARYREGCODE5521";
const char kQuickLoginKey[] = "CANARYQUICKKEY9137";
const char kScriptKey[] = "CANARYSCRIPTKEY77";
const char kTextureKey[] = "0xCA9A7E31";  // a texture key part is a 32-bit number
const char kShareKey[] = "CANARYSHAREKEY4402";
const char kWeiboSecret[] = "CANARYWEIBOSECRET86";
const char kWeChatSecret[] = "CANARYWECHATSECRET23";
const char kVendorId[] = "7E1D2C3B-4A59-4C6D-8E7F-CA9A8B7C6D5E";

using demotest::DemoRun;

// The demo's own token travels in the login result address of its events file.
std::string demoToken() {
  std::string events = testsupport::readFile(testsupport::sourceDir() / "demo/events.txt");
  std::smatch m;
  if (!std::regex_search(events, m, std::regex("[?&]token=([^&\\s]+)"))) return {};
  return m[1];
}

DemoRun runDemo(const TempDir& work, const std::vector<std::string>& extra = {},
                const std::string& simExtra = "") {
  writeFile(work / "device.json", std::string(R"({"identifierForVendor": ")") + kVendorId +
                                      R"(", "installedSchemes": ["vmironmarch"]})");
  std::vector<std::string> env = {"GS_SIM_ARGS=--quick-login-key " + std::string(kQuickLoginKey) +
                                  " --record " + (work / "record.jsonl").string() +
                                  " --port-file " + (work / "ports").string() + simExtra};
  std::vector<std::string> args = {"--trace", "--device", (work / "device.json").string()};
  for (const auto& kv : std::vector<std::string>{
           std::string("tolva.key=") + kTolvaKey, std::string("login.regCode=") + kRegCode,
           std::string("script.key=") + kScriptKey, std::string("texture.key0=") + kTextureKey,
           std::string("share.appKey=") + kShareKey, std::string("weibo.appSecret=") + kWeiboSecret,
           std::string("wechat.appSecret=") + kWeChatSecret}) {
    args.push_back("--set");
    args.push_back(kv);
  }
  args.insert(args.end(), extra.begin(), extra.end());
  return demotest::runDemoScript(work.path(), env, args);
}

// Whether a simulator of this run is still there: its command line names the run's own record
// file. (Its ports say nothing once it is gone: a parallel test may already have one of them.)
bool simulatorRunning(const TempDir& work) {
  std::string mine = (work / "record.jsonl").string();
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string cmdline = testsupport::readFile(entry.path() / "cmdline");
    if (cmdline.find(mine) != std::string::npos && testsupport::processRunning(std::stoi(name)))
      return true;
  }
  return false;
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

class DemoTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    work_ = new TempDir;
    run_ = new DemoRun(runDemo(*work_));
  }
  static void TearDownTestSuite() {
    delete run_;
    delete work_;
  }
  static TempDir* work_;
  static DemoRun* run_;
};
TempDir* DemoTest::work_ = nullptr;
DemoRun* DemoTest::run_ = nullptr;

TEST_F(DemoTest, SignsInThenPaysTwiceWithOneEndingEach) {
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

TEST_F(DemoTest, NoSecretInAnyLogTraceOrPaymentLog) {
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

TEST_F(DemoTest, SimulatorStopsWithTheRun) {
  const DemoRun& r = *run_;
  ASSERT_FALSE(r.simPorts.empty());
  EXPECT_FALSE(simulatorRunning(*work_));
}

TEST(DemoFailureTest, SimulatorStopsWhenTheHostFails) {
  TempDir work;
  DemoRun r = runDemo(work, {"--frames", "many"});
  EXPECT_EQ(r.result.exitCode, 2) << r.result.err;
  ASSERT_FALSE(r.simPorts.empty()) << r.result.err;
  EXPECT_FALSE(simulatorRunning(work));
}

// With the payment service refusing every order the payments' lines cannot be played: the demo
// says which and fails with gameshell's status, and the simulator still stops.
TEST(DemoFailureTest, AFailingPaymentServiceFailsTheDemo) {
  TempDir work;
  DemoRun r = runDemo(work, {}, " --fault payment-400");
  EXPECT_EQ(r.result.exitCode, 1) << r.result.err;
  EXPECT_NE(testsupport::hostMessages(r.result.err)
                .find("/events.txt:21: alipay-result: no Alipay "
                      "order is waiting for a result\n"),
            std::string::npos)
      << r.result.err;
  EXPECT_TRUE(r.printed("SDKUtil demo: signed in, uid 10001, login type LoginType_Common"));
  ASSERT_FALSE(r.simPorts.empty()) << r.result.err;
  EXPECT_FALSE(simulatorRunning(work));
}

}  // namespace
