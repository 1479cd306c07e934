// What the simulator records: every request, waits across threads, and the record file.
#include <rapidjson/document.h>

#include <fstream>
#include <future>

#include "SimFixture.h"
#include "support/TestSupport.h"

using sim::Site;

namespace {

class SimulatorRecordTest : public simtest::SimTest {};

TEST_F(SimulatorRecordTest, EveryRequestIsRecordedUnknownPathsToo) {
  auto c = client(Site::Recharge);
  httplib::Headers headers = {{"X-Probe", "1"}};
  ASSERT_TRUE(c->Post("/pay/help.aspx?x=%20y", headers, "b=1", "text/plain"));
  auto missing = get(Site::Tolva, "/nowhere?q=1");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);

  auto all = sim_->requests();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].site, Site::Recharge);
  EXPECT_EQ(all[0].method, "POST");
  EXPECT_EQ(all[0].path, "/pay/help.aspx");
  EXPECT_EQ(all[0].query, "x=%20y");
  EXPECT_EQ(all[0].param("x"), " y");
  EXPECT_EQ(all[0].header("x-probe"), "1");
  EXPECT_EQ(all[0].body, "b=1");
  EXPECT_EQ(all[0].param("b"), "");  // not a form body
  EXPECT_EQ(all[1].site, Site::Tolva);
  EXPECT_EQ(all[1].path, "/nowhere");
  sim_->clearRequests();
  EXPECT_TRUE(sim_->requests().empty());
}

TEST_F(SimulatorRecordTest, WaitForRequestSeesOneFromAnotherThread) {
  auto later =
      std::async(std::launch::async, [this] { return get(Site::Payment, "/sdk/index.aspx"); });
  auto r = sim_->waitForRequest(Site::Payment, "/sdk/index.aspx");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->method, "GET");
  EXPECT_TRUE(later.get());
  EXPECT_FALSE(sim_->waitForRequest(Site::Payment, "/never", std::chrono::milliseconds(50)));

  auto more = std::async(std::launch::async, [this] {
    for (int i = 0; i < 3; ++i) get(Site::Recharge, "/pay/help.aspx?n=" + std::to_string(i));
  });
  auto three = sim_->waitForRequests(Site::Recharge, "/pay/help.aspx", 3);
  ASSERT_EQ(three.size(), 3u);
  EXPECT_EQ(three[2].param("n"), "2");
  more.get();
  EXPECT_EQ(
      sim_->waitForRequests(Site::Recharge, "/pay/help.aspx", 4, std::chrono::milliseconds(50))
          .size(),
      3u);
}

TEST_F(SimulatorRecordTest, RecordFileHoldsOneJsonLinePerRequest) {
  testsupport::TempDir dir;
  sim::Options o;
  o.recordFile = dir / "requests.jsonl";
  startSim(o);
  ASSERT_TRUE(post(Site::Login, "/oauth/OAuthToken.asmx/TelUserLogin", "appId=1&sing=x"));
  ASSERT_TRUE(
      post(Site::AlipayCallback, "/sdk/alipay_callback.aspx", "\xff\xfe bad", "text/plain"));
  std::ifstream in(o.recordFile);
  std::string line;
  std::vector<rapidjson::Document> docs;
  while (std::getline(in, line)) {
    docs.emplace_back();
    docs.back().Parse(line.c_str());
    ASSERT_TRUE(docs.back().IsObject()) << line;
  }
  ASSERT_EQ(docs.size(), 2u);
  EXPECT_STREQ(docs[0]["site"].GetString(), "login");
  EXPECT_STREQ(docs[0]["method"].GetString(), "POST");
  EXPECT_STREQ(docs[0]["path"].GetString(), "/oauth/OAuthToken.asmx/TelUserLogin");
  EXPECT_STREQ(docs[0]["body"].GetString(), "appId=1&sing=x");
  EXPECT_TRUE(docs[0]["headers"].HasMember("Content-Type"));
  EXPECT_STREQ(docs[1]["body"].GetString(), "\xEF\xBF\xBD\xEF\xBF\xBD bad");
}

}  // namespace
