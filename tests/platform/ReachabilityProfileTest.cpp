// A host's reachability as the profile's network status and unreachable hosts say.
#include <gtest/gtest.h>

#include "DeviceProfileTestSupport.h"
#include "platform/Reachability.h"

using namespace platform;

namespace {

class ReachabilityProfileTest : public DeviceProfileFixture {};

TEST_F(ReachabilityProfileTest, ReachabilityFromProfile) {
  struct Case {
    const char* json;
    const char* host;
    NetworkStatus status;
  } cases[] = {
      {R"({"network": {"status": "wifi"}})", "example.com", ReachableViaWiFi},
      {R"({"network": {"status": "cellular"}})", "example.com", ReachableViaWWAN},
      {R"({"network": {"status": "none"}})", "example.com", NotReachable},
      {R"({"network": {"status": "wifi", "unreachableHosts": ["probe.test"]}})", "probe.test",
       NotReachable},
  };
  for (const Case& c : cases) {
    profile(c.json);
    EXPECT_EQ(Reachability::reachabilityWithHostName(c.host)->currentReachabilityStatus(), c.status)
        << c.json;
  }
}

}  // namespace
