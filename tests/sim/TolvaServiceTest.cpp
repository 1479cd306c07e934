// The simulated Tolvalink API: the four signed requests, their exact reply texts, the token state
// across exchange, check and refresh, and each fault switch.
#include "SimFixture.h"
#include "sim/Text.h"

using sim::md5Hex;
using sim::percentEncode;
using sim::Site;

namespace {

class TolvaServiceTest : public simtest::SimTest {
 protected:
  // The signature covers the raw code while the query carries it escaped, so the two agree only
  // once the service has decoded the query. An empty sig means "compute it"; other text is sent as
  // given.
  std::string accessTokenTarget(const std::string& code, const std::string& sig = "") {
    std::string appid = "vm1297042507", secret = "tlkey", av = "1.0.3";
    std::string s = sig.empty() ? md5Hex("access_token" + appid + secret + code + av + "ios") : sig;
    return "/auth/access_token?appid=" + appid + "&secret=" + secret +
           "&code=" + percentEncode(code) + "&op=access_token&os=ios&lang=zh_CN&av=" + av +
           "&sig=" + s + "&ty=" + percentEncode("iPhone 5S") + "&ov=9.200000&w=640&h=1136";
  }
  // Here the op name ends the signed text, while the other three requests start with it. Token and
  // uid go into the query unescaped, so pass only text that needs no escaping.
  std::string checkTarget(const std::string& token, const std::string& uid) {
    return "/auth/?op=check_token&access_token=" + token + "&uid=" + uid +
           "&sig=" + md5Hex(token + uid + "check_token");
  }
  // The appid in the query and the one inside the hash must stay the same text.
  std::string refreshTarget(const std::string& refresh) {
    return "/auth/refresh_token?op=refresh_token&appid=vm1&refresh_token=" + refresh + "&sig=" +
           md5Hex(
               "refresh_token"
               "vm1" +
               refresh);
  }
  std::string userInfoTarget(const std::string& token, const std::string& uid) {
    return "/tl/userinfo?op=userinfo&access_token=" + token + "&uid=" + uid +
           "&sig=" + md5Hex("userinfo" + token + uid);
  }
  // A failed transfer is recorded as a test failure and gives "", which keeps a null result from
  // being dereferenced.
  std::string body(const std::string& target) {
    auto res = get(Site::Tolva, target);
    EXPECT_TRUE(res);
    return res ? res->body : "";
  }
};

TEST_F(TolvaServiceTest, Md5KnownAnswer) {
  EXPECT_EQ(md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
}

TEST_F(TolvaServiceTest, CodeExchangeAnswersFlatMembersInOrder) {
  EXPECT_EQ(body(accessTokenTarget("abc&state=x")),
            R"({"result":1,"msg":"授权成功","uid":"20001","name":"tlplayer",)"
            R"("access_token":"sim-tl-access","refresh_token":"sim-tl-refresh"})");
  auto r = sim_->waitForRequest(Site::Tolva, "/auth/access_token");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->param("code"), "abc&state=x");
  EXPECT_EQ(r->param("ty"), "iPhone 5S");
}

TEST_F(TolvaServiceTest, BadSignaturesGetResultZero) {
  const std::string refused = R"({"result":0,"msg":"签名错误"})";
  std::string badCheck = checkTarget(sim_->options().tolvaAccessToken, "20001");
  badCheck.back() = badCheck.back() == '0' ? '1' : '0';
  struct Case {
    const char* name;
    std::string target;
  } cases[] = {
      {"access token, wrong sig", accessTokenTarget("abc", std::string(32, 'f'))},
      // Escaping the whole address leaves "&" in the code: the service reads another code.
      {"access token, code cut at &",
       [&] {
         std::string t = accessTokenTarget("abc&state=x");
         return t.replace(t.find("abc%26state%3Dx"), 15, "abc&state=x");
       }()},
      {"check token, wrong sig", badCheck},
      {"refresh, wrong sig",
       "/auth/refresh_token?op=refresh_token&appid=vm1&refresh_token=r&sig=0"},
      {"user info, wrong sig", "/tl/userinfo?op=userinfo&access_token=t&uid=20001&sig=0"},
      {"check without op", "/auth/?access_token=t&uid=1&sig=" + md5Hex("t1check_token")},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(body(c.target), refused);
  }
}

TEST_F(TolvaServiceTest, CheckRefreshAndUserInfoFollowTheIssuedTokens) {
  const sim::Options& o = sim_->options();
  EXPECT_EQ(body(checkTarget(o.tolvaAccessToken, o.tolvaUid)), R"({"result":1,"msg":"ok"})");
  EXPECT_EQ(body(checkTarget("stale", o.tolvaUid)), R"({"result":0,"msg":"access_token无效"})");
  EXPECT_EQ(body(checkTarget(o.tolvaAccessToken, "1")), R"({"result":0,"msg":"access_token无效"})");

  std::string refreshed = body(refreshTarget(o.tolvaRefreshToken));
  std::string prefix = R"({"result":1,"uid":"20001","access_token":")";
  ASSERT_EQ(refreshed.rfind(prefix, 0), 0u) << refreshed;
  std::string fresh =
      refreshed.substr(prefix.size(), refreshed.find('"', prefix.size()) - prefix.size());
  EXPECT_NE(fresh, o.tolvaAccessToken);
  EXPECT_EQ(body(checkTarget(fresh, o.tolvaUid)), R"({"result":1,"msg":"ok"})");
  EXPECT_EQ(body(refreshTarget("unknown")), R"({"result":0,"msg":"refresh_token无效"})");

  std::string info = body(userInfoTarget(fresh, o.tolvaUid));
  for (const char* member : {R"("result":1)", R"("uid":"20001")", R"("nick":"tlplayer")",
                             R"("sex":"F")", R"("city":"杭州")", R"("sign":"hello")"})
    EXPECT_NE(info.find(member), std::string::npos) << member << " in " << info;
}

TEST_F(TolvaServiceTest, FaultSwitchesShapeEveryReply) {
  const sim::Options& o = sim_->options();
  struct Case {
    const char* fault;
    std::string target;
    int status;
    std::string body;
  } cases[] = {
      {"tolva-spaces", checkTarget(o.tolvaAccessToken, o.tolvaUid), 200,
       R"({"result":1, "msg":"ok"})"},
      {"tolva-trailing-newline", checkTarget(o.tolvaAccessToken, o.tolvaUid), 200,
       "{\"result\":1,\"msg\":\"ok\"}\n"},
      {"tolva-empty-token", accessTokenTarget("c"), 200,
       R"({"result":1,"msg":"授权成功","uid":"20001","name":"tlplayer",)"
       R"("access_token":"","refresh_token":"sim-tl-refresh"})"},
      {"tolva-empty-token", refreshTarget(o.tolvaRefreshToken), 200,
       R"({"result":1,"uid":"20001","access_token":"","refresh_token":"sim-tl-refresh"})"},
      {"tolva-check-fails", checkTarget(o.tolvaAccessToken, o.tolvaUid), 200,
       R"({"result":0,"msg":"access_token无效"})"},
      {"tolva-refresh-fails", refreshTarget(o.tolvaRefreshToken), 200,
       R"({"result":0,"msg":"refresh_token无效"})"},
      {"tolva-empty", accessTokenTarget("c"), 200, ""},
      {"tolva-empty", userInfoTarget(o.tolvaAccessToken, o.tolvaUid), 200, ""},
      {"tolva-500", checkTarget(o.tolvaAccessToken, o.tolvaUid), 500,
       "<html><body><h1>500 Internal Server Error</h1></body></html>\n"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(std::string(c.fault) + " " + c.target);
    sim_->clearFaults();
    ASSERT_TRUE(sim_->setFault(c.fault));
    auto res = get(Site::Tolva, c.target);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.status);
    EXPECT_EQ(res->body, c.body);
  }
}

TEST_F(TolvaServiceTest, SlowReplyOutlastsTheClient) {
  sim_->setFault("tolva-slow");
  auto c = client(Site::Tolva);
  c->set_read_timeout(0, 300 * 1000);
  auto res = c->Get(checkTarget(sim_->options().tolvaAccessToken, "20001").c_str());
  EXPECT_FALSE(res);
  EXPECT_TRUE(sim_->waitForRequest(Site::Tolva, "/auth/"));
}

TEST_F(TolvaServiceTest, DownloadPageIsServed) {
  auto res = get(Site::Tolva, "/d/");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
}

}  // namespace
