// One run of scripts/demo.sh (on either web view engine), read back for the demo tests: the
// host's trace lines, its other output and script events, and what the run left in its work
// folder (the payment log, the simulator's record and port files).
#pragma once

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace demotest {

namespace fs = std::filesystem;

struct DemoRun : testsupport::HostRun {
  std::vector<std::string> events;  // script events, in the order the scripts heard them
  std::string paymentLog;
  std::string simRecord;
  std::vector<int> simPorts;

  // Whether a trace line starts with `prefix` (its kind, and what follows).
  bool tracedStarting(const std::string& prefix) const {
    for (const auto& t : traces) {
      if (t.rfind(prefix, 0) == 0) return true;
    }
    return false;
  }
};

// The build folder that holds both programs.
inline fs::path buildDir() {
  return fs::path(GS_SIM_BINARY).parent_path().parent_path();
}

// Runs the demo script with `env` (NAME=VALUE, besides GS_DEMO_BUILD and GS_DEMO_HOME, the
// latter `work`/home) and `args` for gameshell, then reads back `work`/home/Documents/paymentlog,
// `work`/record.jsonl and `work`/ports, where the simulator arguments in `env` put them.
inline DemoRun runDemoScript(const fs::path& work, const std::vector<std::string>& env,
                             const std::vector<std::string>& args) {
  std::vector<std::string> all = {"GS_DEMO_BUILD=" + buildDir().string(),
                                  "GS_DEMO_HOME=" + (work / "home").string()};
  all.insert(all.end(), env.begin(), env.end());
  all.push_back("bash");
  all.push_back((testsupport::sourceDir() / "scripts/demo.sh").string());
  all.insert(all.end(), args.begin(), args.end());
  DemoRun r;
  static_cast<testsupport::HostRun&>(r) =
      testsupport::readHostRun(testsupport::runProcess("/usr/bin/env", all));
  r.events = r.after("event: ");
  std::error_code ec;
  if (fs::exists(work / "home/Documents/paymentlog", ec))
    r.paymentLog = testsupport::readFile(work / "home/Documents/paymentlog");
  if (fs::exists(work / "record.jsonl", ec))
    r.simRecord = testsupport::readFile(work / "record.jsonl");
  if (fs::exists(work / "ports", ec)) {
    std::string ports = testsupport::readFile(work / "ports");
    const std::regex port(R"(:(\d+))");
    for (auto it = std::sregex_iterator(ports.begin(), ports.end(), port);
         it != std::sregex_iterator(); ++it)
      r.simPorts.push_back(std::stoi((*it)[1]));
  }
  return r;
}

}  // namespace demotest
