// What the demo tests of the application share: scripts/demo.sh run with canary values planted in
// the settings, the simulator and the device profile, and whether the run's simulator is still
// there.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "DemoRun.h"
#include "support/TestSupport.h"

namespace demotest {

inline constexpr char kTolvaKey[] = "CANARYTOLVAKEY0c0ffee0123456789";
inline constexpr char kRegCode[] = "CANARYREGCODE5521";
inline constexpr char kQuickLoginKey[] = "CANARYQUICKKEY9137";
inline constexpr char kScriptKey[] = "CANARYSCRIPTKEY77";
inline constexpr char kTextureKey[] = "0xCA9A7E31";  // a texture key part is a 32-bit number
inline constexpr char kShareKey[] = "CANARYSHAREKEY4402";
inline constexpr char kWeiboSecret[] = "CANARYWEIBOSECRET86";
inline constexpr char kWeChatSecret[] = "CANARYWECHATSECRET23";
inline constexpr char kVendorId[] = "7E1D2C3B-4A59-4C6D-8E7F-CA9A8B7C6D5E";

inline DemoRun runDemo(const testsupport::TempDir& work, const std::vector<std::string>& extra = {},
                       const std::string& simExtra = "") {
  testsupport::writeFile(work / "device.json", std::string(R"({"identifierForVendor": ")") +
                                                   kVendorId +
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
inline bool simulatorRunning(const testsupport::TempDir& work) {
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

}  // namespace demotest
