// The demo on the real browser: GS_DEMO_ENGINE=chromium bash scripts/demo.sh, with --screenshot.
// The pages' own scripts sign in and press the payment buttons (the simulator's autoplay); the
// events file only plays the payment kits, taps and the lifecycle. Each page's screenshot shows
// its colour mark, 48×48 at the top-left, at the web view's frame size.
#include <gtest/gtest.h>

#include <memory>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "DemoRun.h"
#include "sim/Simulator.h"
#include "sim/Text.h"
#include "support/PngImage.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

// A screen of its own size, so the screenshots' size is known to come from the frame.
constexpr int kScreenWidth = 360;
constexpr int kScreenHeight = 640;

using demotest::DemoRun;

class AppDelegateChromiumDemoTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    work_ = std::make_unique<TempDir>();
    const TempDir& work = *work_;
    testsupport::writeFile(work / "device.json",
                           "{\"screen\": {\"width\": " + std::to_string(kScreenWidth) +
                               ", \"height\": " + std::to_string(kScreenHeight) +
                               "}, \"installedSchemes\": [\"vmironmarch\"]}");
    run_ = std::make_unique<DemoRun>(demotest::runDemoScript(
        work.path(),
        {"GS_DEMO_ENGINE=chromium", "GS_SIM_ARGS=--record " + (work / "record.jsonl").string()},
        {"--trace", "--device", (work / "device.json").string(), "--screenshot",
         (work / "shots").string()}));
  }
  static void TearDownTestSuite() {
    run_.reset();
    work_.reset();
  }
  static inline std::unique_ptr<TempDir> work_;
  static inline std::unique_ptr<DemoRun> run_;
};

TEST_F(AppDelegateChromiumDemoTest, ThePagesOwnScriptsSignInAndPayTwice) {
  const DemoRun& r = *run_;
  ASSERT_EQ(r.result.exitCode, 0) << r.result.err << r.result.out;
  EXPECT_EQ(r.result.err.find("await"), std::string::npos) << "an await timed out:\n"
                                                           << r.result.err;
  EXPECT_EQ(r.result.err.find("webview.engine"), std::string::npos) << r.result.err;
  EXPECT_EQ(testsupport::hostMessages(r.result.err), "");
  std::vector<std::string> flow;
  for (const auto& e : r.events)
    if (e == "play_video_end" || e == "login_data_refesh" || e.rfind("pay_", 0) == 0)
      flow.push_back(e);
  EXPECT_EQ(flow, (std::vector<std::string>{"play_video_end", "login_data_refesh", "pay_success",
                                            "pay_give_up"}))
      << r.result.out;
  // Nothing in the events file plays a page: the page's script asked the bridge, signed in
  // through the login page's own sign-in, and the recharge pages raised their markers.
  std::string events = testsupport::readFile(testsupport::sourceDir() / "demo/events-chromium.txt");
  EXPECT_EQ(events.find("page-navigate"), std::string::npos);
  EXPECT_TRUE(r.tracedStarting("web-eval NativeBridge.resultForCallback(1,")) << r.result.out;
  EXPECT_NE(r.simRecord.find("\"path\":\"/sdk2/signin\""), std::string::npos) << r.simRecord;
  EXPECT_TRUE(r.tracedStarting("alipay-order")) << r.result.out;
  EXPECT_TRUE(r.tracedStarting("wechatpay-order")) << r.result.out;
  // The Alipay result was posted back: Base64 of status 9000.
  std::smatch m;
  ASSERT_TRUE(std::regex_search(
      r.simRecord, m,
      std::regex(R"re("site":"alipay-callback"[^\n]*"body":"resultCode=([A-Za-z0-9+/=]+)")re")))
      << r.simRecord;
  auto postBack = sim::base64Decode(m[1].str());
  ASSERT_TRUE(postBack);
  EXPECT_NE(postBack->find("resultStatus={9000}"), std::string::npos) << *postBack;
}

TEST_F(AppDelegateChromiumDemoTest, ScreenshotsShowEachPageWithItsMarkAtTheFrameSize) {
  const DemoRun& r = *run_;
  ASSERT_EQ(r.result.exitCode, 0) << r.result.err;
  // Exactly the traced files are there, none left under a temporary name.
  std::set<std::string> traced, written;
  for (const auto& t : r.traces)
    if (t.rfind("screenshot ", 0) == 0) traced.insert(t.substr(11));
  for (const auto& e : fs::directory_iterator(*work_ / "shots"))
    written.insert(e.path().filename().string());
  EXPECT_EQ(written, traced);
  // Web view 1 is the login page; 2 and 3 the two payments' recharge pages, each at its first
  // finished load.
  struct Case {
    const char* name;
    unsigned colour;
  } cases[] = {{"webview-1-1.png", sim::kLoginPageMarkColour},
               {"webview-2-1.png", sim::kRechargePageMarkColour},
               {"webview-3-1.png", sim::kRechargePageMarkColour}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(written.count(c.name));
    std::string error;
    auto image = testsupport::decodePNG(testsupport::readFile(*work_ / "shots" / c.name), &error);
    ASSERT_TRUE(image) << error;
    EXPECT_EQ(image->width, kScreenWidth);
    EXPECT_EQ(image->height, kScreenHeight);
    const int size = sim::kPageMarkSize;
    EXPECT_EQ(testsupport::findBlock(*image, size, size, c.colour, 2), (testsupport::Point{0, 0}));
    // One pixel a point: the mark ends where its CSS size does.
    EXPECT_FALSE(testsupport::pixelIs(*image, size, 0, c.colour, 2));
    EXPECT_FALSE(testsupport::pixelIs(*image, 0, size, c.colour, 2));
  }
}

}  // namespace
