// The README's first command when it cannot run as written: scripts/demo.sh fails with gameshell's
// status, and the simulator it started stops all the same.
#include <gtest/gtest.h>

#include <string>

#include "AppDelegateTestSupport.h"
#include "support/TestSupport.h"

namespace {

using demotest::DemoRun;
using demotest::runDemo;
using demotest::simulatorRunning;
using testsupport::TempDir;

TEST(AppDelegateDemoFailureTest, SimulatorStopsWhenTheHostFails) {
  TempDir work;
  DemoRun r = runDemo(work, {"--frames", "many"});
  EXPECT_EQ(r.result.exitCode, 2) << r.result.err;
  ASSERT_FALSE(r.simPorts.empty()) << r.result.err;
  EXPECT_FALSE(simulatorRunning(work));
}

// With the payment service refusing every order the payments' lines cannot be played: the demo
// says which and fails with gameshell's status, and the simulator still stops.
TEST(AppDelegateDemoFailureTest, AFailingPaymentServiceFailsTheDemo) {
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
