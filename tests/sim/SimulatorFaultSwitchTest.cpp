// The fault switches' names, and switches toggled while the simulator runs.
#include <set>

#include "SimFixture.h"

using sim::Site;

namespace {

TEST(SimulatorFaultSwitchTest, NamesAreCheckedAndSwitchesToggleWhileRunning) {
  sim::Simulator s;
  std::set<std::string> names;
  for (auto& f : sim::Simulator::faults()) {
    EXPECT_TRUE(names.insert(std::string(f.name)).second) << f.name;
    EXPECT_FALSE(f.help.empty());
  }
  EXPECT_FALSE(s.setFault("no-such-fault"));
  EXPECT_FALSE(s.fault("no-such-fault"));
  ASSERT_TRUE(s.start()) << s.error();
  httplib::Client c(s.baseURL(Site::Payment));
  auto status = [&] {
    auto r = c.Post("/sdk/paysdk_callback.aspx", "", "text/plain");
    return r ? r->status : -1;
  };
  EXPECT_EQ(status(), 200);
  EXPECT_TRUE(s.setFault("payment-400"));
  EXPECT_EQ(status(), 400);
  EXPECT_TRUE(s.setFault("payment-400", false));
  EXPECT_EQ(status(), 200);
  s.setFault("payment-400");
  s.clearFaults();
  EXPECT_EQ(status(), 200);
}

}  // namespace
