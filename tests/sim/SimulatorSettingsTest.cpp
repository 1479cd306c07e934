// The settings that point the shell at the simulator's sites.
#include <map>
#include <set>

#include "SimFixture.h"

using sim::Site;

namespace {

TEST(SimulatorSettingsTest, SettingsPointAtTheSites) {
  sim::Simulator s;
  ASSERT_TRUE(s.start()) << s.error();
  std::map<std::string, std::string> m;
  for (auto& [k, v] : s.settings()) m[k] = v;
  EXPECT_EQ(m["login.pageURL"], s.url(Site::LoginPage, "/sdk2/index.html"));
  EXPECT_EQ(m["login.resultURL"], s.url(Site::Login, "/oauth/loginSDK.aspx"));
  EXPECT_EQ(m["login.quickLoginURL"], s.url(Site::Login, "/oauth/OAuthToken.asmx/TelUserLogin"));
  EXPECT_EQ(m["login.quickLoginAppKey"].size(), 29u);
  EXPECT_EQ(m["tolva.apiBase"], s.baseURL(Site::Tolva) + "/");
  EXPECT_EQ(m["payment.configURL"], s.url(Site::Payment, "/sdk/paysdk_callback.aspx"));
  EXPECT_EQ(m["payment.sandboxConfigURL"],
            s.url(Site::PaymentSandbox, "/sdk/paysdk_callback.aspx"));
  EXPECT_EQ(m["payment.markerHost"], "127.0.0.1");
  auto args = s.setArguments();
  ASSERT_EQ(args.size(), 2 * m.size());
  EXPECT_EQ(args[0], "--set");
  EXPECT_EQ(args[1], "login.pageURL=" + m["login.pageURL"]);
  std::set<std::string> bases;
  for (Site site : sim::kAllSites) bases.insert(s.baseURL(site));
  EXPECT_EQ(bases.size(), std::size(sim::kAllSites));
}

}  // namespace
