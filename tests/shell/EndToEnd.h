// What the end-to-end tests share: gameshell run against the platform simulator with an events
// file playing the player, and the bridge requests a login page makes.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "sim/Simulator.h"
#include "support/TestSupport.h"

namespace endtoend {

// A bridge request of the login page, ironmarch://METHOD#JSON, the JSON holding the callback id
// and, when given, `args` as a text. Every byte but letters and digits is escaped, further than a
// page's encodeURIComponent goes.
inline std::string bridgeRequest(const std::string& method, int callbackId,
                                 const std::string& args = "") {
  std::string json = "{\"callbackId\":" + std::to_string(callbackId);
  if (!args.empty()) {
    std::string quoted;
    for (char c : args) {
      if (c == '"' || c == '\\') quoted += '\\';
      quoted += c;
    }
    json += ",\"args\":\"" + quoted + "\"";
  }
  json += "}";
  std::string out = "ironmarch://" + method + "#";
  for (unsigned char c : json) {
    if (std::isalnum(c)) {
      out += static_cast<char>(c);
    } else {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    }
  }
  return out;
}

// Runs gameshell, traced and for at most 120 s, on `bundle` with `home`, the simulator's settings,
// `events` as its events file and then `extra`; checks that it ended with `status` (1: a line
// could not be played) and no await timed out.
inline testsupport::HostRun runAgainst(const sim::Simulator& sim,
                                       const std::filesystem::path& bundle,
                                       const std::filesystem::path& home, const std::string& events,
                                       const std::vector<std::string>& extra = {}, int status = 0) {
  testsupport::TempDir dir;
  testsupport::writeFile(dir / "events.txt", events);
  std::vector<std::string> args = {"--bundle",    bundle.string(), "--home",
                                   home.string(), "--events",      (dir / "events.txt").string(),
                                   "--seconds",   "120",           "--trace"};
  for (const auto& a : sim.setArguments()) args.push_back(a);
  args.insert(args.end(), extra.begin(), extra.end());
  testsupport::HostRun r = testsupport::readHostRun(testsupport::runGameshell(args));
  EXPECT_EQ(r.result.exitCode, status) << r.result.err;
  EXPECT_EQ(r.result.err.find("await"), std::string::npos) << "an await timed out:\n"
                                                           << r.result.err << r.result.out;
  return r;
}

}  // namespace endtoend
