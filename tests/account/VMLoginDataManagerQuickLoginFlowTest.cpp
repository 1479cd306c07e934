// The whole companion quick login in-process against the platform simulator, over http and
// https: hand-off, return, the form the service received, and the outcome for each fault.
#include <memory>
#include <optional>

#include "account/DeviceFixture.h"
#include "account/VMLoginDataManager.h"
#include "account/VMLoginSDKCommon.h"
#include "platform/NSURLRequest.h"
#include "platform/UIKit.h"
#include "platform/WallClock.h"
#include "sim/Simulator.h"
#include "support/LocalHttpServer.h"
#include "support/TraceCapture.h"

namespace {

using platform::Value;

// Drives a quick login from the return URL to the store's success or fail callback, with a local
// simulator playing the service. startSim starts the simulator and copies its settings into the
// shared ones, quickLogin builds a fresh store, hands it the URL and pumps the main run loop until
// a callback fires, and the tests then compare the Outcome with the request the simulator
// recorded. Settings, device profile, wall clock and opened URLs are shared by the whole process,
// so startSim has to come before quickLogin and before a test overrides a setting that startSim
// writes.
const char kPath[] = "/oauth/OAuthToken.asmx/TelUserLogin";
// The name is percent-encoded UTF-8 with %20 for the space and %2B for the plus, so it decodes to
// kName; a mix-up of space and plus on the way would show.
const char kReturn[] =
    "vm1297042507://option=login&accountID=10001&accountSession=abc"
    "&accountName=%E7%8E%A9%E5%AE%B6%20one%2Btwo";
const char kName[] = "玩家 one+two";

class VMLoginDataManagerQuickLoginFlowTest : public devicetest::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    realClockAndFreshScreen();
    // The fraction is deliberate: the saved time is expected as 1772442303, so the .75 has to be
    // cut off, while rounding would give 1772442304.
    platform::WallClock::set(1772442303.75);
    traces_.emplace();
    profile(R"({"installedSchemes": ["vmironmarch"]})");
  }
  void TearDown() override {
    // The simulator exists only if the test got as far as creating it in startSim, hence the
    // check.
    if (sim_) sim_->stop();
    traces_.reset();
    platform::WallClock::reset();
    platform::UIAlertView::reset();
    platform::UIApplication::sharedApplication().reset();
    DeviceTest::TearDown();
  }

  // A failed ASSERT in here leaves only this helper, not the calling test. The certificate paths
  // must be in the options before these are moved into the simulator.
  void startSim(sim::Options options = {}, bool https = false) {
    if (https) {
      cert_ = testsupport::makeTestCertificate(certDir_.path());
      ASSERT_TRUE(cert_.ok);
      options.certFile = cert_.cert;
      options.keyFile = cert_.key;
    }
    sim_ = std::make_unique<sim::Simulator>(std::move(options));
    ASSERT_TRUE(sim_->start()) << sim_->error();
    for (const auto& [key, value] : sim_->settings()) platform::Settings::shared().set(key, value);
    if (https) platform::Settings::shared().set("tls.caFile", cert_.cert.string());
  }

  // Both callbacks raise the same counter, so calls == 1 means that exactly one of them ran, once.
  // A fail callback with a null error is kept apart, since an empty error alone could also mean
  // that fail never ran.
  struct Outcome {
    int calls = 0;
    std::optional<Value> info;
    std::optional<platform::NSError> error;
    bool failedWithoutError = false;
  };

  // A configured store whose callbacks record into `outcome`.
  std::unique_ptr<VMLoginDataManager> store(std::shared_ptr<Outcome> outcome) {
    auto m = std::make_unique<VMLoginDataManager>();
    m->setMaxCount(3);
    m->configSDkWithAppid(1297042507, true, true, false, "main", "", "");
    // The callbacks hold the Outcome by shared pointer, so one that fires late still writes to a
    // live object.
    m->setSuccess([outcome](const Value& info) {
      ++outcome->calls;
      outcome->info = info;
    });
    m->setFail([outcome](const platform::NSError* error) {
      ++outcome->calls;
      if (error)
        outcome->error = *error;
      else
        outcome->failedWithoutError = true;
    });
    return m;
  }

  // The store lives until the function returns, which keeps it alive while the loop runs. The
  // checks are EXPECT because ASSERT cannot be used in a function that returns a value; after a
  // time-out the caller still gets an Outcome, with neither info nor error.
  std::shared_ptr<Outcome> quickLogin(const std::string& returnURL = kReturn) {
    auto outcome = std::make_shared<Outcome>();
    auto m = store(outcome);
    m->quickLoginWithOpenURL(returnURL, "com.velmora.ironmarch");
    EXPECT_TRUE(platform::RunLoop::main().runUntil([&] { return outcome->calls > 0; }, 120));
    EXPECT_EQ(outcome->calls, 1);
    EXPECT_FALSE(outcome->failedWithoutError);
    return outcome;
  }

  std::vector<std::string> traceLines() {
    return traces_ ? traces_->lines() : std::vector<std::string>{};
  }

  std::unique_ptr<sim::Simulator> sim_;
  // A member rather than a local of startSim, so the certificate files outlast that call and are
  // there for the requests that follow.
  testsupport::TempDir certDir_;
  testsupport::TestCertificate cert_;

 private:
  // From SetUp to TearDown only.
  std::optional<testsupport::TraceCapture> traces_;
};

TEST_F(VMLoginDataManagerQuickLoginFlowTest, SignsInOverHttpAndHttps) {
  for (bool https : {false, true}) {
    SCOPED_TRACE(https ? "https" : "http");
    // Wipes what the previous round set, such as the https CA file or the service address, before
    // startSim fills in the new values.
    platform::Settings::shared().clear();
    startSim({}, https);
    ASSERT_EQ(platform::Settings::shared()
                  .get("login.quickLoginURL")
                  .rfind(https ? "https:" : "http:", 0),
              0u);

    // The hand-off names the game's own scheme for the way back.
    setInfo("com.example.star", "Star");
    {
      // Starts from the current dictionary so that the values from setInfo stay, adds the URL
      // scheme, and reloads the bundle so that openIronmarch sees it.
      Value info = platform::NSBundle::main().infoDictionary();
      Value type = Value::Dictionary{};
      type.set("CFBundleURLSchemes", Value::Array{"vm1297042507"});
      info.set("CFBundleURLTypes", Value::Array{type});
      ASSERT_TRUE(platform::writePlistFile(bundle / "Info.plist", info));
      ASSERT_TRUE(platform::NSBundle::main().load(bundle.path()));
    }
    // Without this the second round would find the first round's URL in the list as well.
    platform::UIApplication::sharedApplication().clearOpenedURLs();
    VMLoginDataManager().openIronmarch();
    EXPECT_EQ(platform::UIApplication::sharedApplication().openedURLs(),
              std::vector<std::string>{"VMIronmarch://option=login&appSchemes=vm1297042507"});

    auto outcome = quickLogin();
    ASSERT_TRUE(outcome->info) << (outcome->error ? outcome->error->localizedDescription : "");
    Value expected = Value::Dictionary{};
    expected.set("uid", "10001");
    expected.set("uname", kName);
    expected.set("token", sim_->options().quickLoginToken);
    expected.set("time", int64_t{1772442303});
    EXPECT_EQ(*outcome->info, expected);

    auto received = sim_->requests(sim::Site::Login, kPath);
    ASSERT_EQ(received.size(), 1u);
    const auto& r = received[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(r.param("appId"), "1297042507");
    EXPECT_EQ(r.param("CurrentLoginIp"), "192.168.1.23");
    EXPECT_EQ(r.param("UcGameID"), "10001");
    EXPECT_EQ(r.param("acAccount"), kName);
    EXPECT_EQ(r.param("sessionid"), "abc");
    // The signed text is the bare values joined without separators: app id, address, account id,
    // name, session, then the key. The name goes in decoded, although the body carries it escaped.
    EXPECT_EQ(r.param("sing"),
              VMLoginSDKCommon::md5(std::string("1297042507192.168.1.2310001") + kName + "abc" +
                                    sim_->options().quickLoginAppKey));
    // Each value escaped, so "+" stays a plus and the service checks the same signature.
    EXPECT_NE(r.body.find("&acAccount=%E7%8E%A9%E5%AE%B6%20one%2Btwo&"), std::string::npos)
        << r.body;
    sim_->stop();
  }
}

TEST_F(VMLoginDataManagerQuickLoginFlowTest, HttpsRefusedWithoutTheCaFile) {
  startSim({}, true);
  // Has to follow startSim, which has just stored the certificate's path under this key.
  platform::Settings::shared().set("tls.caFile", "");
  auto outcome = quickLogin();
  ASSERT_TRUE(outcome->error);
  EXPECT_EQ(outcome->error->domain, "NSURLErrorDomain");
  EXPECT_FALSE(outcome->info);
}

TEST_F(VMLoginDataManagerQuickLoginFlowTest, NoIPv4AddressSignsTheTextError) {
  startSim();
  // Only en0 loses its address. The one on pdp_ip0 is not used in its place: the text "error" goes
  // into both the form and the signature.
  profile(R"({"interfaces": {"en0": null, "pdp_ip0": "100.64.0.9"}})");
  auto outcome = quickLogin();
  EXPECT_TRUE(outcome->info) << "the service checks the same signature";
  auto received = sim_->requests(sim::Site::Login, kPath);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].param("CurrentLoginIp"), "error");
  EXPECT_EQ(received[0].param("sing"),
            VMLoginSDKCommon::md5(std::string("1297042507error10001") + kName + "abc" +
                                  sim_->options().quickLoginAppKey));
}

TEST_F(VMLoginDataManagerQuickLoginFlowTest, ReplyFaults) {
  startSim();
  struct Case {
    const char* fault;
    bool succeeds;
  } cases[] = {
      {"quick-login-split", true},    // JSON in several character-data pieces
      {"quick-login-500", false},     // plain-text error with status 500
      {"quick-login-html", false},    // HTML error page
      {"quick-login-empty", false},   // empty body
      {"quick-login-entity", false},  // declares entities to expand
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    // Drops the previous case's fault, so an outcome comes from the current one alone.
    sim_->clearFaults();
    ASSERT_TRUE(sim_->setFault(c.fault));
    auto outcome = quickLogin();
    EXPECT_EQ(outcome->info.has_value(), c.succeeds);
    EXPECT_EQ(outcome->error.has_value(), !c.succeeds);
    if (c.succeeds) {
      EXPECT_EQ(outcome->info->stringFor("token"), sim_->options().quickLoginToken);
    }
  }
  // A signature made with another constant: the service answers without a token.
  sim_->clearFaults();
  // Only the client's key changes; the simulator keeps the one from its options, so the two
  // signatures differ. The faults were cleared first, so nothing else can cause the error.
  platform::Settings::shared().set("login.quickLoginAppKey", "OTHERKEYSXYZ0123456789ABCDEF0");
  EXPECT_TRUE(quickLogin()->error);
}

TEST_F(VMLoginDataManagerQuickLoginFlowTest, SlowReplyWithinTheTimeOutSucceedsAndPastItFails) {
  sim::Options options;
  options.slowDelay = std::chrono::milliseconds(300);
  startSim(options);
  ASSERT_TRUE(sim_->setFault("quick-login-slow"));
  EXPECT_TRUE(quickLogin()->info);

  // The 30 s time-out scaled down to 0.3 s, against a reply held for a minute.
  sim_->stop();
  // startSim takes its options by value, so this object can be changed and used again. The 60 s
  // hold is shorter than quickLogin's 120 s wait, so a time-out that never fired would show as a
  // missing error, not as a stuck loop.
  options.slowDelay = std::chrono::milliseconds(60000);
  startSim(options);
  ASSERT_TRUE(sim_->setFault("quick-login-slow"));
  platform::Settings::shared().set("http.timeoutScale", "0.01");
  auto outcome = quickLogin();
  ASSERT_TRUE(outcome->error);
  EXPECT_EQ(outcome->error->code, platform::NSURLErrorTimedOut);
}

TEST_F(VMLoginDataManagerQuickLoginFlowTest, ReturnsThatAreNoLoginSendNothing) {
  startSim();
  auto outcome = std::make_shared<Outcome>();
  auto m = store(outcome);
  // In order: name before session, another option, an empty account id, no name, no slashes after
  // the colon, and an escape that is not hexadecimal.
  for (const char* url : {
           "vm1297042507://option=login&accountID=10001&accountName=player&accountSession=abc",
           "vm1297042507://option=logout&accountID=10001&accountSession=abc&accountName=player",
           "vm1297042507://option=login&accountID=&accountSession=abc&accountName=player",
           "vm1297042507://option=login&accountID=10001&accountSession=abc",
           "vm1297042507:option=login&accountID=10001&accountSession=abc&accountName=player",
           "vm1297042507://option=login&accountID=%ZZ&accountSession=abc&accountName=player",
       }) {
    m->quickLoginWithOpenURL(url, "com.velmora.ironmarch");
  }
  // A refused URL gives no signal to wait for, so a good one goes last through the same store. One
  // request and one callback in total then show that the six before it sent and reported nothing.
  m->quickLoginWithOpenURL(kReturn, "com.velmora.ironmarch");
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return outcome->calls > 0; }, 120));
  EXPECT_TRUE(outcome->info);
  EXPECT_EQ(sim_->requests(sim::Site::Login, kPath).size(), 1u);
  EXPECT_EQ(outcome->calls, 1);
}

TEST_F(VMLoginDataManagerQuickLoginFlowTest, NoSecretInAnyLogOrTraceLine) {
  sim::Options options;
  options.quickLoginToken = "qtok-canary-4401";
  options.quickLoginAppKey = "CANARYAPPKEYA0123456789ABCDEF";
  startSim(options);
  forbidInLogs(options.quickLoginToken);
  forbidInLogs(options.quickLoginAppKey);
  forbidInLogs("sess-canary-4401");
  forbidInLogs("tok-saved-canary-4401");

  // Drops the installed scheme that SetUp declared, so the first openIronmarch takes the alert
  // path; the profile is then put back for the second to open the URL.
  platform::DeviceProfile::current().reset();
  VMLoginDataManager().openIronmarch();  // companion missing: the alert
  profile(R"({"installedSchemes": ["vmironmarch"]})");
  VMLoginDataManager().openIronmarch();
  auto outcome = quickLogin(
      "vm1297042507://option=login&accountID=10001&accountSession=sess-canary-4401"
      "&accountName=player");
  ASSERT_TRUE(outcome->info);
  EXPECT_EQ(outcome->info->stringFor("token"), "qtok-canary-4401");
  // The page then keeps the account.
  VMLoginDataManager saved;
  saved.setMaxCount(3);
  saved.addUserWithUid("10001", "player", "tok-saved-canary-4401");
  saved.findUser();
  saved.deleteUserWithUid("10001");

  // These flags prove that the capture saw both paths; with no lines recorded, the search for the
  // canaries would pass without testing anything.
  bool sawAlert = false, sawOpen = false;
  for (const auto& line : traceLines()) {
    // rfind with position 0 matches only at the start of the line, so this is a prefix test.
    sawAlert |= line.rfind("alert 提示|不能打开霜衡|取消", 0) == 0;
    sawOpen |= line.rfind("open-url VMIronmarch://", 0) == 0;
    for (const char* canary : {"qtok-canary-4401", "CANARYAPPKEYA0123456789ABCDEF",
                               "sess-canary-4401", "tok-saved-canary-4401"}) {
      EXPECT_EQ(line.find(canary), std::string::npos) << line;
    }
  }
  EXPECT_TRUE(sawAlert);
  EXPECT_TRUE(sawOpen);
}

}  // namespace
