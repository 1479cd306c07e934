// The Tolvalink authorisation against a local HTTP server standing in for its API: what is
// sent and signed, how replies are read member by member, and what is stored where.
#include "account/TOLVAAuthorisation.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "DeviceFixture.h"
#include "account/TolvaStore.h"
#include "platform/KeychainItemWrapper.h"
#include "platform/NSUserDefaults.h"
#include "platform/UIKit.h"
#include "support/LocalHttpServer.h"

namespace {

// Runs TOLVAAuthorisation against a local server that records each GET and answers with text
// chosen by the test. startAuth stores the id and key and opens the companion; handleOpenURL then
// takes the code from the return URL, exchanges it at the server, stores the reply's values in
// TolvaStore and passes an answer to the delegate. Token check, refresh, user info and cancel work
// from those stored values. The hand-off, defaults and application records outlive a test, so
// SetUp resets them, and a mutex guards what the server handler shares with the test.
class Recorder : public TOLVAApiDelegate {
 public:
  // Keeps the answers in order, so comparing the whole list also proves that exactly one arrived.
  void onAuthResponse(const std::string& json) override { answers.push_back(json); }
  std::vector<std::string> answers;
};

class TOLVAAuthorisationTest : public devicetest::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    // The hand-off mark is static. Left over from an earlier test, it would let a return be
    // exchanged in a test that expects a refusal.
    TOLVAAuthorisation::resetHandOff();
    platform::NSUserDefaults::standardUserDefaults().reset();
    platform::UIApplication::sharedApplication().reset();
    // These values show up in the requests: iPhone7,2 is sent as "iPhone6" and 9.2 as "9.200000".
    // The listed scheme is what lets startAuth hand off.
    profile(R"({"machine": "iPhone7,2", "systemVersion": "9.2",
                "installedSchemes": ["TolvalinkAuthLogin"]})");
    // The pattern accepts whatever path is asked for, so a wrong path is still recorded and shows
    // up in the test's own check. The handler runs on a server thread, hence the lock around both
    // the record and the reply.
    server.server().Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard<std::mutex> lock(mutex);
      requests.push_back(req);
      res.set_content(reply, "text/plain");
    });
    ASSERT_GT(server.start(), 0);
    platform::Settings::shared().set("tolva.apiBase", server.url("/"));
  }

  void TearDown() override {
    // The handler captures this, so the server has to stop before the fixture's members are
    // destroyed.
    server.stop();
    DeviceTest::TearDown();
  }

  // The reply stays in force for later requests until it is set again; it starts out empty.
  void setReply(std::string r) {
    std::lock_guard<std::mutex> lock(mutex);
    reply = std::move(r);
  }
  // Returns a copy made under the lock, so the caller can examine it while the server is still
  // running. The list grows through the whole test, which is why callers take back() for the
  // newest request.
  std::vector<httplib::Request> received() {
    std::lock_guard<std::mutex> lock(mutex);
    return requests;
  }
  // Puts a complete signed-in user in place without a hand-off or a request. The signatures
  // expected elsewhere are built from these values, such as "AT42check_token" from AT and 42.
  void storeUser() {
    TolvaStore::setValue("tolva_user_id", "42");
    TolvaStore::setValue("tolva_user_name", "Ann");
    TolvaStore::setValue("tolva_access_token", "AT");
    TolvaStore::setValue("tolva_refresh_token", "RT");
    TolvaStore::setValue("tolva_appid", "vm7");
    TolvaStore::setValue("tolva_appkey", "K");
  }
  // Hands off (the companion is installed) and returns with `url`.
  std::vector<std::string> returnWith(const std::string& url) {
    // No user id may be stored at this point, since startAuth would then answer that the user is
    // already authorised and open nothing.
    EXPECT_EQ(TOLVAAuthorisation::startAuth("vm7", "K"),
              "{\"result\":1,\"msg\":\"正在打开托尔瓦\"}");
    auto delegate = std::make_shared<Recorder>();
    EXPECT_TRUE(TOLVAAuthorisation::handleOpenURL(url, delegate));
    // The answers are read as soon as handleOpenURL returns, so the exchange and the delegate call
    // must be finished by then.
    return delegate->answers;
  }

  testsupport::LocalHttpServer server;
  std::mutex mutex;
  std::vector<httplib::Request> requests;
  std::string reply;
};

// The common answer for a return with no hand-off, no code or no usable reply.
const char kFailure[] = "{\"result\":-1,\"msg\":\"授权失败\"}";

TEST_F(TOLVAAuthorisationTest, StoredUserAnswersWithoutOpeningOrWriting) {
  TolvaStore::setValue("tolva_user_id", "42");
  // With just the id stored, the missing name and token are written as empty texts; the id alone
  // decides that the user is authorised.
  EXPECT_EQ(
      TOLVAAuthorisation::startAuth("vm1", "k1"),
      "{\"result\":2,\"uid\":\"42\",\"name\":\"\",\"access_token\":\"\",\"msg\":\"已经授权\"}");
  storeUser();
  // A quote inside the name has to come out escaped, or the answer would not be valid JSON.
  TolvaStore::setValue("tolva_user_name", "A\"n");
  EXPECT_EQ(TOLVAAuthorisation::startAuth("vm1", "k1"),
            "{\"result\":2,\"uid\":\"42\",\"name\":\"A\\\"n\",\"access_token\":\"AT\","
            "\"msg\":\"已经授权\"}");
  EXPECT_TRUE(platform::UIApplication::sharedApplication().openedURLs().empty());
  // startAuth was called with vm1, so finding vm7 shows that this path leaves the stored id as it
  // was.
  EXPECT_EQ(TolvaStore::value("tolva_appid"), "vm7");
}

TEST_F(TOLVAAuthorisationTest, HandOffStoresIdAndKeyEvenWhenNotInstalled) {
  // The profile from SetUp lists the companion, so it is dropped before one with an empty list is
  // applied.
  platform::DeviceProfile::current().reset();
  profile(R"({"installedSchemes": []})");
  EXPECT_FALSE(TOLVAAuthorisation::isInstalledTOLVA());
  EXPECT_EQ(TOLVAAuthorisation::startAuth("vm9", "secretkey"),
            "{\"result\":-1,\"msg\":\"尚未安装托尔瓦或者版本太低\"}");
  EXPECT_EQ(TolvaStore::value("tolva_appid"), "vm9");
  EXPECT_EQ(TolvaStore::value("tolva_appkey"), "secretkey");
  // The key is a secret: in the keychain, never in the plain defaults file.
  EXPECT_FALSE(platform::NSUserDefaults::standardUserDefaults().stringForKey("tolva_appkey"));
  // Nothing was handed off, so a return is not exchanged.
  auto delegate = std::make_shared<Recorder>();
  // The id and key are stored by now and the URL has a code, yet the return is refused: the
  // hand-off mark decides, not the stored values.
  TOLVAAuthorisation::handleOpenURL("app://code=abc", delegate);
  EXPECT_EQ(delegate->answers, std::vector<std::string>{kFailure});
  EXPECT_TRUE(received().empty());
}

TEST_F(TOLVAAuthorisationTest, HandOffUrlCarriesIdKeyAndBundle) {
  ASSERT_TRUE(TOLVAAuthorisation::isInstalledTOLVA());
  TOLVAAuthorisation::startAuth("vm7", "K");
  EXPECT_EQ(platform::UIApplication::sharedApplication().openedURLs(),
            std::vector<std::string>{
                "TolvalinkAuthLogin://authorization?APPID=vm7&APPKey=K&BuddleID=com.example.star"});
}

TEST_F(TOLVAAuthorisationTest, ReturnsWithoutCodeFailWithoutRequest) {
  // Both returns follow a hand-off of their own, so the failure comes from the empty or missing
  // code and not from a missing hand-off.
  EXPECT_EQ(returnWith("app://code="), std::vector<std::string>{kFailure});
  EXPECT_EQ(returnWith("com.velmora.ironmarch://uid=1&token=2"),
            std::vector<std::string>{kFailure});
  EXPECT_TRUE(received().empty());
}

TEST_F(TOLVAAuthorisationTest, CodeExchangeStoresAndForwardsInReplyOrder) {
  setReply(
      "{\"result\":1,\"msg\":\"ok\",\"uid\":\"42\",\"name\":\"Ann\",\"access_token\":\"AT1\","
      "\"refresh_token\":\"RT1\"}\n");
  EXPECT_EQ(returnWith("app://code=abc&state=x"),
            std::vector<std::string>{"{\"result\":1,\"msg\":\"ok\",\"uid\":\"42\",\"name\":\"Ann\","
                                     "\"access_token\":\"AT1\"}"});
  EXPECT_EQ(TolvaStore::value("tolva_user_id"), "42");
  EXPECT_EQ(TolvaStore::value("tolva_user_name"), "Ann");
  EXPECT_EQ(TolvaStore::value("tolva_access_token"), "AT1");
  // The trailing line break no longer eats into the last value.
  EXPECT_EQ(TolvaStore::value("tolva_refresh_token"), "RT1");

  auto sent = received();
  ASSERT_EQ(sent.size(), 1u);
  const httplib::Request& r = sent[0];
  EXPECT_EQ(r.path, "/auth/access_token");
  EXPECT_EQ(r.get_param_value("code"), "abc&state=x");
  EXPECT_EQ(r.get_param_value("appid"), "vm7");
  EXPECT_EQ(r.get_param_value("secret"), "K");
  EXPECT_EQ(r.get_param_value("ty"), "iPhone6");
  EXPECT_EQ(r.get_param_value("ov"), "9.200000");
  EXPECT_EQ(r.get_param_value("op"), "access_token");
  EXPECT_EQ(r.get_param_value("sig"),
            tolvaMd5("access_tokenvm7Kabc&state=x" + platform::NSBundle::main().version() + "ios"));
}

TEST_F(TOLVAAuthorisationTest, MembersAreReadByPosition) {
  // The reply is split at commas and a fixed length is cut from each piece. The prefix "uid":" has
  // 7 characters, so a leading space leaves the value's opening quote behind and "42 is stored.
  // For the name A,B the piece after the comma matches no member and vanishes, which leaves the
  // forwarded name without its closing quote.
  struct Case {
    const char* reply;
    std::vector<std::string> answers;
    std::optional<std::string> uid;
    std::optional<std::string> token;
  } cases[] = {
      // White space after a comma shifts the value by one: it keeps its opening quote.
      {"{\"result\":1, \"uid\":\"42\", \"access_token\":\"AT\"}",
       {"{\"result\":1, \"uid\":\"42\", \"access_token\":\"AT\"}"},
       "\"42",
       "\"AT"},
      // An empty token (17 characters) is dropped whole.
      {"{\"result\":1,\"access_token\":\"\"}", {"{\"result\":1}"}, std::nullopt, std::nullopt},
      // A comma inside a value cuts it.
      {"{\"name\":\"A,B\",\"uid\":\"7\"}", {"{\"name\":\"A,\"uid\":\"7\"}"}, "7", std::nullopt},
      // Nothing forwarded, or a reply too short to read: the failure.
      {"{\"refresh_token\":\"RT\"}", {kFailure}, std::nullopt, std::nullopt},
      {"{}", {kFailure}, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    // A user id left by the previous case would make startAuth answer "already authorised" and
    // break the hand-off in returnWith; a leftover token would hide that this reply stored none.
    platform::NSUserDefaults::standardUserDefaults().removeObjectForKey("tolva_user_id");
    TolvaStore::remove("tolva_access_token");
    setReply(c.reply);
    EXPECT_EQ(returnWith("app://code=1"), c.answers) << c.reply;
    EXPECT_EQ(TolvaStore::value("tolva_user_id"), c.uid) << c.reply;
    EXPECT_EQ(TolvaStore::value("tolva_access_token"), c.token) << c.reply;
  }
}

TEST_F(TOLVAAuthorisationTest, TokenCheckNeedsResultExactlyOne) {
  EXPECT_FALSE(TOLVAAuthorisation::checkAccessToken());  // no user: no request
  EXPECT_TRUE(received().empty());
  storeUser();
  // The value must end after the 1: a space before the brace is accepted, 10 is not. A "result":1
  // inside the text of msg does not count, and an empty reply means false.
  struct Case {
    const char* reply;
    bool ok;
  } cases[] = {{"{\"result\":1}", true},
               {"{\"msg\":\"x\",\"result\":1 }", true},
               {"{\"result\":10}", false},
               {"{\"result\":0,\"msg\":\"\\\"result\\\":1\"}", false},
               {"", false}};
  for (const auto& c : cases) {
    setReply(c.reply);
    EXPECT_EQ(TOLVAAuthorisation::checkAccessToken(), c.ok) << c.reply;
  }
  const httplib::Request r = received().back();
  EXPECT_EQ(r.path, "/auth/");
  EXPECT_EQ(r.get_param_value("op"), "check_token");
  // Here the operation name comes last, after token and user id; the refresh and user info
  // signatures put it first.
  EXPECT_EQ(r.get_param_value("sig"), tolvaMd5("AT42check_token"));
}

TEST_F(TOLVAAuthorisationTest, RefreshStoresNewValuesOrForgetsTheUser) {
  EXPECT_FALSE(TOLVAAuthorisation::refreshAccessToken());
  storeUser();
  setReply("{\"result\":1,\"uid\":\"43\",\"access_token\":\"AT2\",\"refresh_token\":\"RT2\"}");
  EXPECT_TRUE(TOLVAAuthorisation::refreshAccessToken());
  // Signed with RT, the refresh token held when the request went out, although RT2 has replaced it
  // by now.
  EXPECT_EQ(received().back().get_param_value("sig"), tolvaMd5("refresh_tokenvm7RT"));
  EXPECT_EQ(TolvaStore::value("tolva_user_id"), "43");
  EXPECT_EQ(TolvaStore::value("tolva_access_token"), "AT2");
  EXPECT_EQ(TolvaStore::value("tolva_refresh_token"), "RT2");
  setReply("{\"result\":0}");
  EXPECT_FALSE(TOLVAAuthorisation::refreshAccessToken());
  // With the id gone, the next startAuth opens the companion again instead of answering from
  // stored values.
  EXPECT_FALSE(TolvaStore::value("tolva_user_id"));
}

TEST_F(TOLVAAuthorisationTest, UserInfoFromReplyMembers) {
  UserInfo none = TOLVAAuthorisation::requestUserInfo();
  // Without a stored user id the record reports failure and says that authorisation has to come
  // first.
  EXPECT_FALSE(none.result);
  EXPECT_EQ(none.msg, "用户ID为空，请先进行授权");
  storeUser();
  setReply("{\"result\":1,\"nick\":\"N\",\"sex\":\"F\",\"city\":\"C\",\"avatar\":\"http://a/x\"}");
  UserInfo info = TOLVAAuthorisation::requestUserInfo();
  EXPECT_TRUE(info.result);
  // The reply has no msg member, and the record then holds the failure text beside a true result.
  // Callers must judge by result, not by msg.
  EXPECT_EQ(info.msg, "请求失败，请稍后重试");
  EXPECT_EQ(info.nickName, "N");
  // The letter F in the reply is turned into the Chinese word for female.
  EXPECT_EQ(info.sex, "女");
  EXPECT_EQ(info.city, "C");
  EXPECT_EQ(info.avatarurl, "http://a/x");
  EXPECT_EQ(received().back().get_param_value("sig"), tolvaMd5("userinfoAT42"));
}

TEST_F(TOLVAAuthorisationTest, LegacySecretMovesIntoKeychain) {
  auto& defaults = platform::NSUserDefaults::standardUserDefaults();
  // Puts the token where a former install would have left it, in the plain defaults. The first
  // read returns it and takes it out of there.
  defaults.setObject(platform::Value("OLD"), "tolva_access_token");
  EXPECT_EQ(TolvaStore::value("tolva_access_token"), "OLD");
  EXPECT_FALSE(defaults.stringForKey("tolva_access_token"));
  // The second read can no longer come from the defaults, so it proves that the token was moved
  // and not just deleted.
  EXPECT_EQ(TolvaStore::value("tolva_access_token"), "OLD");
  TOLVAAuthorisation::cancelAuth();
  EXPECT_FALSE(TolvaStore::value("tolva_access_token"));
}

TEST_F(TOLVAAuthorisationTest, CancelKeepsOnlyTheName) {
  storeUser();
  TOLVAAuthorisation::cancelAuth();
  // With the app id, key and both tokens gone as well as the user id, a new sign-in has to start
  // from startAuth.
  for (const char* k : {"tolva_user_id", "tolva_appid", "tolva_appkey", "tolva_access_token",
                        "tolva_refresh_token"})
    EXPECT_FALSE(TolvaStore::value(k)) << k;
  EXPECT_EQ(TolvaStore::value("tolva_user_name"), "Ann");
}

}  // namespace
