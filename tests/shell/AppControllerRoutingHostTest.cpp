// The host events that play other apps and the push service, through the gameshell binary.
#include <gtest/gtest.h>

#include "support/TestBundle.h"
#include "support/TestSupport.h"

namespace {

using testsupport::runGameshell;
using testsupport::TempDir;
using testsupport::TestBundle;
using testsupport::writeFile;

TEST(AppControllerRoutingHostTest, IncomingUrlsNotificationsAndTokensWithoutSecretsInAnyLine) {
  TestBundle bundle;
  TempDir home;
  writeFile(bundle / "src/main.lua", "print('up')");
  writeFile(bundle / "events",
            "open-url vm1297042507://option=login&accountSession=SESS-CANARY "
            "com.velmora.ironmarch\n"
            "open-url   wx3e51c7a09f4b2d86://oauth?code=1  \n"
            "open-url\n"
            "device-token DEADBEEF00\n"
            "device-token xyz\n"
            "notification {\"aps\":{\"alert\":\"ALERT-CANARY\"}}\n"
            "notification [1]\n"
            "share-result success\n"
            "share-result maybe\n"
            "quit\n");
  auto r = runGameshell({"--bundle", bundle.path().string(), "--home", home.path().string(),
                         "--virtual-time", "--trace", "--events", (bundle / "events").string(),
                         "--set", "wechat.appSecret=WXSECRET-CANARY"});
  // Five lines could not be played as written.
  EXPECT_EQ(r.exitCode, 1) << r.err;
  const std::string events = (bundle / "events").string();
  const std::string expectedOut[] = {
      "trace: incoming-url vm1297042507://option=login&accountSession=… com.velmora.ironmarch\n",
      "trace: incoming-url wx3e51c7a09f4b2d86://oauth?code=1\n",
  };
  for (const auto& line : expectedOut) EXPECT_NE(r.out.find(line), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("trace: dispatch"), std::string::npos) << "no script event: " << r.out;
  const std::string expectedErr[] = {
      "sa:com.velmora.ironmarch\n",
      "sa:(null)\n",
      "gameshell: " + events + ":3: open-url: no URL given\n",
      "(device_token, error_code)\n",
      "gameshell: " + events + ":5: device-token: expected an even number of hexadecimal digits\n",
      "(aps)\n",
      "gameshell: " + events + ":7: notification: not a JSON object\n",
      "gameshell: " + events + ":8: share-result: no share menu is waiting for a result\n",
      "gameshell: " + events +
          ":9: share-result: expected success, cancel or failure CODE TEXT: maybe\n",
  };
  for (const auto& line : expectedErr) EXPECT_NE(r.err.find(line), std::string::npos) << r.err;
  for (const char* secret : {"SESS-CANARY", "deadbeef", "DEADBEEF", "ALERT-CANARY",
                             "WXSECRET-CANARY", "e1f4096ad3b27c58e9a0f1d6c3b4a295"}) {
    EXPECT_EQ(r.out.find(secret), std::string::npos) << secret;
    EXPECT_EQ(r.err.find(secret), std::string::npos) << secret;
  }
}

}  // namespace
