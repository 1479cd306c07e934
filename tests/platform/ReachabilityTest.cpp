// Reachability monitors: one per host for the process, and a network change that reaches every
// started monitor whose answer it changed, once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/DeviceProfile.h"
#include "platform/Json.h"
#include "platform/NSNotificationCenter.h"
#include "platform/Reachability.h"

using namespace platform;

namespace {

// Each test starts from a profile that says wifi with down.test unreachable, and an observer turns
// every reachability notice into a line of host name and status number in seen. The tests change
// the network with setNetworkStatusForAll and compare those lines with what each host should have
// posted. Monitors and the profile belong to the process and outlive a test, so TearDown stops the
// hosts used here and puts the network and the profile back.
class ReachabilityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DeviceProfile::current().reset();
    DeviceProfile::current().merge(
        *parseJson(R"({"network": {"status": "wifi", "unreachableHosts": ["down.test"]}})"));
    // The null sender lets in notices from any monitor. The status is read as the notice arrives,
    // so a line such as "probe.test 0" shows that the monitor already gives the new answer by
    // then.
    token_ = NSNotificationCenter::defaultCenter().addObserver(
        this, kReachabilityChangedNotification, nullptr, [this](const Notification& n) {
          auto m = Reachability::fromNotificationObject(n.object);
          // A failed assertion here leaves only the callback, which keeps the next line from using
          // a null monitor.
          ASSERT_TRUE(m);
          seen.push_back(m->hostName() + " " + std::to_string(m->currentReachabilityStatus()));
        });
  }
  void TearDown() override {
    // The callback writes into this fixture, so it must be gone before the fixture is.
    NSNotificationCenter::defaultCenter().removeObserver(token_);
    for (const char* h : {"probe.test", "other.test", "quiet.test", "down.test"}) {
      Reachability::reachabilityWithHostName(h)->stopNotifier();
    }
    resetNetworkStatus();
    DeviceProfile::current().reset();
  }

  std::vector<std::string> seen;

 private:
  NSNotificationCenter::Token token_ = 0;
};

}  // namespace

TEST_F(ReachabilityTest, OneMonitorPerHost) {
  auto a = Reachability::reachabilityWithHostName("probe.test");
  EXPECT_EQ(Reachability::reachabilityWithHostName("probe.test"), a);
  // Host names are compared with their case, so this is a second monitor.
  EXPECT_NE(Reachability::reachabilityWithHostName("Probe.test"), a);
  EXPECT_EQ(Reachability::reachabilityForInternetConnection(),
            Reachability::reachabilityWithHostName(""));
  EXPECT_EQ(Reachability::fromNotificationObject(a.get()), a);
  // An address that is no monitor's gives null, so the lookup cannot be a plain cast of the
  // pointer.
  EXPECT_EQ(Reachability::fromNotificationObject(this), nullptr);
  EXPECT_EQ(Reachability::fromNotificationObject(nullptr), nullptr);
}

TEST_F(ReachabilityTest, NetworkChangesPostForStartedMonitorsThatChanged) {
  auto probe = Reachability::reachabilityWithHostName("probe.test");
  auto other = Reachability::reachabilityWithHostName("other.test");
  auto quiet = Reachability::reachabilityWithHostName("quiet.test");  // never started
  auto down = Reachability::reachabilityWithHostName("down.test");
  probe->startNotifier();
  probe->startNotifier();  // starting twice still posts once
  other->startNotifier();
  down->startNotifier();

  struct Step {
    NetworkStatus status;
    std::vector<std::string> posted;
  } steps[] = {
      {NotReachable, {"probe.test 0", "other.test 0"}},
      {NotReachable, {}},  // no change, no notice
      {ReachableViaWWAN, {"probe.test 2", "other.test 2"}},
      {ReachableViaWiFi, {"probe.test 1", "other.test 1"}},
  };
  for (const Step& s : steps) {
    seen.clear();
    setNetworkStatusForAll(s.status);
    std::vector<std::string> mine;
    for (const auto& line : seen) {
      // Notices from monitors of other names in the process are left out of the comparison.
      if (line.find(".test ") != std::string::npos) mine.push_back(line);
    }
    EXPECT_EQ(mine, s.posted) << "to " << s.status;
    // Starting decides only whether notices are posted; a monitor that was never started still
    // answers with the current status.
    EXPECT_EQ(quiet->currentReachabilityStatus(), s.status);
    // The profile lists this host as unreachable, so its answer never changes and it posts nothing
    // although it is started.
    EXPECT_EQ(down->currentReachabilityStatus(), NotReachable);
  }

  other->stopNotifier();
  seen.clear();
  setNetworkStatusForAll(NotReachable);
  // The loop ended on wifi, so this change alters the answer of both hosts, and only the one still
  // started posts.
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "other.test 0"), 0);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "probe.test 0"), 1);

  // The profile is left as it was; resetting goes back to it without a notice.
  EXPECT_EQ(DeviceProfile::current().string("network.status"), "wifi");
  seen.clear();
  resetNetworkStatus();
  EXPECT_EQ(probe->currentReachabilityStatus(), ReachableViaWiFi);
  EXPECT_TRUE(seen.empty());
}

TEST_F(ReachabilityTest, StatusTexts) {
  NetworkStatus s = ReachableViaWiFi;
  EXPECT_TRUE(parseNetworkStatus("none", s));
  EXPECT_EQ(s, NotReachable);
  EXPECT_TRUE(parseNetworkStatus("cellular", s));
  EXPECT_EQ(s, ReachableViaWWAN);
  EXPECT_TRUE(parseNetworkStatus("wifi", s));
  EXPECT_EQ(s, ReachableViaWiFi);
  // Case and spaces must match exactly, and a refused text leaves the output at its last good
  // value.
  for (const char* bad : {"", "WIFI", "wifi ", "lte"}) EXPECT_FALSE(parseNetworkStatus(bad, s));
  EXPECT_EQ(s, ReachableViaWiFi);
}
