// The host's "network" event: what the scripts' network type says after each change.
#include <gtest/gtest.h>

#include "support/TestBundle.h"
#include "support/TestSupport.h"

using testsupport::runGameshell;
using testsupport::TempDir;
using testsupport::TestBundle;
using testsupport::writeFile;

// Runs gameshell on a script that prints the network type at each background and foreground
// notice, so the order of the event lines decides which value is seen. "none" played before the
// background notice shows as 0, and "cellular" before the foreground notice as 2.
TEST(EventFeedNetworkTest, ChangesWhatEveryMonitorReports) {
  TestBundle bundle;
  TempDir home;
  writeFile(bundle / "src/main.lua", R"(
    local d = cc.Director:getInstance():getEventDispatcher()
    for _, n in ipairs({"event_come_to_background", "event_come_to_foreground"}) do
      d:addCustomEventListener(n, function(e)
        print(e:getEventName() .. " network " .. SystemUtil:getNetWokType())
      end)
    end
  )");
  // Starts on wifi, so neither printed value can come from the device file.
  writeFile(bundle / "device.json", R"({"network": {"status": "wifi", "radio": null}})");
  // "network lte" is the fifth line, hence ":5:" in the message; the run still goes on to "quit".
  writeFile(bundle / "events.txt",
            "network none\nbackground\nnetwork cellular\nforeground\nnetwork lte\nwait 0.1\n"
            "quit\n");
  auto r = runGameshell({"--bundle", bundle.path().string(), "--home", home.path().string(),
                         "--device", (bundle / "device.json").string(), "--virtual-time",
                         "--events", (bundle / "events.txt").string()});
  ASSERT_EQ(r.exitCode, 1) << r.err;  // "network lte" could not be played
  EXPECT_NE(r.out.find("event_come_to_background network 0\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("event_come_to_foreground network 2\n"), std::string::npos) << r.out;
  EXPECT_EQ(testsupport::hostMessages(r.err),
            "gameshell: " + (bundle / "events.txt").string() +
                ":5: bad network: lte (none, wifi or cellular)\n");
}
