// The simulated companion quick-login service: signed forms, the XML reply whose character data
// is the JSON object, and each of its fault switches.
#include <expat.h>
#include <rapidjson/document.h>

#include "SimFixture.h"
#include "sim/Text.h"

using sim::Site;

namespace {

// Signs login forms the way a client would, posts them and reads the token back out of the reply.
// Form builds the body, readXml collects the character data of the XML answer, and tokenOf parses
// that text as JSON. A refused login is not an HTTP error: it differs from a good one in having no
// token, so the tests compare tokens rather than rely on the status. Fault tests switch one fault
// on and send an otherwise valid form.
const char* kPath = "/oauth/OAuthToken.asmx/TelUserLogin";

// The default values make a form that the service accepts once it is signed with the right key;
// tests change one field to get a special case.
struct Form {
  std::string appId = "1297042507", ip = "192.168.1.4", gameId = "10001", account = "player",
              session = "abc";
  std::string body(const std::string& key, const std::string& sing = "") const {
    // The signature is the MD5 of the five raw values and the key, joined in this order with no
    // separators. Percent-encoding comes afterwards and for sending alone; signing the encoded
    // text would give another hash. A non-empty sing replaces the computed one.
    std::string s =
        sing.empty() ? sim::md5Hex(appId + ip + gameId + account + session + key) : sing;
    return "appId=" + sim::percentEncode(appId) + "&CurrentLoginIp=" + sim::percentEncode(ip) +
           "&UcGameID=" + sim::percentEncode(gameId) + "&acAccount=" + sim::percentEncode(account) +
           "&sessionid=" + sim::percentEncode(session) + "&sing=" + s;
  }
};

struct XmlText {
  bool wellFormed = false;
  // Counts calls of the text handler. One run of text may arrive in several calls, so a reader has
  // to append and not overwrite.
  int pieces = 0;
  int entityDecls = 0;
  std::string text;
};

// Collects the character data as the client's reader does; entity declarations stop the parse.
XmlText readXml(const std::string& doc) {
  XmlText out;
  XML_Parser p = XML_ParserCreate("UTF-8");
  XML_SetUserData(p, &out);
  // Expat takes plain C callbacks, so the lambdas capture nothing and reach the result through the
  // user data pointer.
  XML_SetCharacterDataHandler(p, [](void* u, const XML_Char* s, int len) {
    auto* o = static_cast<XmlText*>(u);
    o->text.append(s, size_t(len));
    ++o->pieces;
  });
  XML_SetEntityDeclHandler(
      p, [](void* u, const XML_Char*, int, const XML_Char*, int, const XML_Char*, const XML_Char*,
            const XML_Char*, const XML_Char*) { ++static_cast<XmlText*>(u)->entityDecls; });
  // The final 1 says that this is the whole document, so an empty or cut-off reply counts as an
  // error. Text collected before an error stays in the result.
  out.wellFormed = XML_Parse(p, doc.data(), int(doc.size()), 1) == XML_STATUS_OK;
  XML_ParserFree(p);
  return out;
}

std::string tokenOf(const std::string& json) {
  rapidjson::Document d;
  d.Parse(json.c_str());
  // Text that is not JSON, a missing token and a token of another type all give an empty string,
  // so callers need a single comparison.
  if (!d.IsObject() || !d.HasMember("token") || !d["token"].IsString()) return "";
  return d["token"].GetString();
}

class QuickLoginServiceTest : public simtest::SimTest {};

TEST_F(QuickLoginServiceTest, SignedFormsGetTheTokenOthersTheFailure) {
  const std::string key = sim_->options().quickLoginAppKey;
  Form awkward;
  awkward.account = "a&b=c d+";  // sent percent-encoded; signed over the raw value
  Form missing;
  missing.session = "";
  struct Case {
    const char* name;
    std::string body;
    bool token;
  } cases[] = {
      {"signed", Form{}.body(key), true},
      {"escaped values", awkward.body(key), true},
      {"error address",
       [] {
         Form f;
         f.ip = "error";
         return f;
       }()
           .body(key),
       true},
      {"wrong signing constant", Form{}.body("SIMULATORKEYS0123456789ABCDE0"), false},
      {"wrong signature", Form{}.body(key, std::string(32, '0')), false},
      {"empty session", missing.body(key), false},
      {"no form", "", false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto res = post(Site::Login, kPath, c.body);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    XmlText xml = readXml(res->body);
    ASSERT_TRUE(xml.wellFormed) << res->body;
    EXPECT_EQ(tokenOf(xml.text), c.token ? sim_->options().quickLoginToken : "") << xml.text;
  }
  EXPECT_EQ(sim_->requests(Site::Login, kPath).size(), std::size(cases));
}

TEST_F(QuickLoginServiceTest, TheSigningConstantIsAnOption) {
  sim::Options o;
  o.quickLoginAppKey = "ABCDEFGHIJKL0123456789ABCDEF0";
  startSim(o);
  auto ok = post(Site::Login, kPath, Form{}.body(o.quickLoginAppKey));
  auto old = post(Site::Login, kPath, Form{}.body(sim::Options{}.quickLoginAppKey));
  ASSERT_TRUE(ok && old);
  EXPECT_EQ(tokenOf(readXml(ok->body).text), o.quickLoginToken);
  EXPECT_EQ(tokenOf(readXml(old->body).text), "");
}

TEST_F(QuickLoginServiceTest, SplitReplyJoinsToTheSameJson) {
  std::string body = Form{}.body(sim_->options().quickLoginAppKey);
  auto plain = post(Site::Login, kPath, body);
  sim_->setFault("quick-login-split");
  auto split = post(Site::Login, kPath, body);
  ASSERT_TRUE(plain && split);
  XmlText a = readXml(plain->body), b = readXml(split->body);
  ASSERT_TRUE(b.wellFormed);
  EXPECT_NE(split->body.find("<![CDATA["), std::string::npos);
  EXPECT_NE(split->body.find("&quot;"), std::string::npos);
  EXPECT_GE(b.pieces, 3);
  EXPECT_EQ(b.text, a.text);
  EXPECT_EQ(tokenOf(b.text), sim_->options().quickLoginToken);
}

TEST_F(QuickLoginServiceTest, EntityReplyDeclaresNestedEntities) {
  sim_->setFault("quick-login-entity");
  auto res = post(Site::Login, kPath, Form{}.body(sim_->options().quickLoginAppKey));
  ASSERT_TRUE(res);
  EXPECT_NE(res->body.find("<!DOCTYPE"), std::string::npos);
  EXPECT_NE(res->body.find("&e9;"), std::string::npos);
  // Ten declarations, each but the first made of ten references to the one before.
  XmlText xml = readXml(res->body.substr(0, res->body.find("]>") + 2) + "<x/>");
  EXPECT_EQ(xml.entityDecls, 10);
  EXPECT_NE(res->body.find("<!ENTITY e9 \"&e8;&e8;&e8;&e8;&e8;&e8;&e8;&e8;&e8;&e8;\">"),
            std::string::npos);
}

TEST_F(QuickLoginServiceTest, FaultRepliesCarryNoToken) {
  std::string body = Form{}.body(sim_->options().quickLoginAppKey);
  struct Case {
    const char* fault;
    int status;
    const char* type;
    bool wellFormedXml;
  } cases[] = {
      {"quick-login-500", 500, "text/plain", false},
      {"quick-login-html", 200, "text/html", false},
      {"quick-login-empty", 200, "text/xml", false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.fault);
    sim_->clearFaults();
    ASSERT_TRUE(sim_->setFault(c.fault));
    auto res = post(Site::Login, kPath, body);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.status);
    EXPECT_EQ(res->get_header_value("Content-Type").rfind(c.type, 0), 0u);
    XmlText xml = readXml(res->body);
    EXPECT_EQ(xml.wellFormed, c.wellFormedXml) << res->body;
    EXPECT_EQ(tokenOf(xml.text), "");
  }
}

TEST_F(QuickLoginServiceTest, SlowReplyOutlastsTheClientAndEndsWithTheStop) {
  sim_->setFault("quick-login-slow");
  auto c = client(Site::Login);
  c->set_read_timeout(0, 300 * 1000);
  auto res = c->Post(kPath, Form{}.body(sim_->options().quickLoginAppKey),
                     "application/x-www-form-urlencoded");
  EXPECT_FALSE(res);
  EXPECT_EQ(res.error(), httplib::Error::Read);
  EXPECT_TRUE(sim_->waitForRequest(Site::Login, kPath));
  sim_->stop();  // must not wait out the slow delay (65 s by default)
}

TEST_F(QuickLoginServiceTest, SlowReplyArrivesWhenTheClientWaits) {
  sim::Options o;
  o.slowDelay = std::chrono::milliseconds(200);
  startSim(o);
  sim_->setFault("quick-login-slow");
  auto res = post(Site::Login, kPath, Form{}.body(o.quickLoginAppKey));
  ASSERT_TRUE(res);
  EXPECT_EQ(tokenOf(readXml(res->body).text), o.quickLoginToken);
}

}  // namespace
