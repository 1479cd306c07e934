// The simulated payment configuration service, the recharge pages with their markers, the
// Alipay post-back and the success page.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <rapidjson/document.h>
#include <sys/socket.h>
#include <unistd.h>

#include <regex>

#include "SimFixture.h"
#include "sim/Text.h"

using sim::Site;

namespace {

// Talks to the configuration service, the recharge pages and the Alipay post-back over HTTP, then
// compares the answers with the addresses and records of the same simulator. Configuration bodies
// go through expectConfig, while markers are cut out of the HTML by href and their Base64 values
// decoded. Faults stay on until they are cleared, so tests that try several clear the last one
// first. PiecesFaultSendsTwoChunks uses a bare socket, because an HTTP client would join the
// chunks before the test could count them.
const char* kConfig = "/sdk/paysdk_callback.aspx";

// The address the client asks next for a page that embeds it.
std::string embeddedAddress(const std::string& page) {
  // The address runs from the first "http:" up to the closing quote of the script that holds it.
  // If either end is missing the result is empty, which callers treat as no address.
  size_t from = page.find("http:"), to = page.find("';</script>");
  if (from == std::string::npos || to == std::string::npos || to < from) return "";
  return page.substr(from, to - from);
}

std::string pathOf(const std::string& url) {
  size_t p = url.find('/', url.find("://") + 3);
  return p == std::string::npos ? "/" : url.substr(p);
}

// The marker a link or a recharge page's button raises.
std::string href(const std::string& page, const std::string& id) {
  std::smatch m;
  // The id has to be followed directly by href or data-marker, so changing the attribute order in
  // the pages breaks this match.
  std::regex re("id=\"" + id + "\" (?:href|data-marker)=\"([^\"]*)\"");
  if (!std::regex_search(page, m, re)) return "";
  std::string v = m[1];
  // Undoes the escaping of "&" and no other entity. Each round shortens the text by four
  // characters, so the loop ends.
  for (size_t p; (p = v.find("&amp;")) != std::string::npos;) v.replace(p, 5, "&");
  return v;
}

// A raw HTTP exchange, so the chunk framing itself can be read.
std::string rawExchange(int port, const std::string& request) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(uint16_t(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string out;
  // A failed connection or a partial write leaves the result empty.
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      write(fd, request.data(), request.size()) == ssize_t(request.size())) {
    char buf[4096];
    // Reads until the server closes the connection, so the request must ask for "Connection:
    // close" or this would wait for more data.
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) out.append(buf, size_t(n));
  }
  close(fd);
  return out;
}

class PaymentServiceTest : public simtest::SimTest {
 protected:
  rapidjson::Document config(const std::string& body) {
    rapidjson::Document d;
    // A body that does not parse leaves the document null, so callers test IsObject() before
    // reading members.
    d.Parse(body.c_str());
    return d;
  }
  void expectConfig(const std::string& body) {
    auto d = config(body);
    // A failed ASSERT returns from this helper and not from the test, but it does protect the
    // member reads below from a document that is not an object.
    ASSERT_TRUE(d.IsObject()) << body;
    std::string recharge = sim_->baseURL(Site::Recharge);
    EXPECT_STREQ(d["actionurl"].GetString(), (recharge + "/pay/index.aspx").c_str());
    EXPECT_STREQ(d["other_game_url"].GetString(), (recharge + "/pay/gamelist.aspx").c_str());
    EXPECT_STREQ(d["cp_actionurl"].GetString(), (recharge + "/pay/cp.aspx").c_str());
    EXPECT_STREQ(d["alipay_callback_url"].GetString(),
                 sim_->url(Site::AlipayCallback, "/sdk/alipay_callback.aspx").c_str());
  }
};

TEST_F(PaymentServiceTest, BothAddressesAnswerThePostWithTheConfiguration) {
  for (Site site : {Site::Payment, Site::PaymentSandbox}) {
    SCOPED_TRACE(std::string(sim::siteName(site)));
    auto res = post(site, kConfig, "", "application/x-www-form-urlencoded");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    expectConfig(res->body);
    auto r = sim_->waitForRequest(site, kConfig);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->method, "POST");
    EXPECT_EQ(r->body, "");
  }
  // The pages the client needs on three different origins.
  std::set<std::string> origins = {sim_->baseURL(Site::Recharge),
                                   sim_->baseURL(Site::AlipayCallback),
                                   sim_->baseURL(Site::Payment)};
  EXPECT_EQ(origins.size(), 3u);
}

TEST_F(PaymentServiceTest, EmbeddingPagesLeadOnOrLoop) {
  sim_->setFault("payment-html");
  auto first = post(Site::Payment, kConfig, "");
  ASSERT_TRUE(first);
  std::string next = embeddedAddress(first->body);
  ASSERT_EQ(next.rfind(sim_->url(Site::Payment, kConfig), 0), 0u) << first->body;
  auto second = post(Site::Payment, pathOf(next), "");
  ASSERT_TRUE(second);
  expectConfig(second->body);

  sim_->clearFaults();
  sim_->setFault("payment-loop");
  std::string target = kConfig;
  std::set<std::string> seen;
  for (int i = 0; i < 4; ++i) {
    auto res = post(Site::Payment, target, "");
    ASSERT_TRUE(res);
    std::string address = embeddedAddress(res->body);
    ASSERT_FALSE(address.empty()) << res->body;
    seen.insert(address);
    target = pathOf(address);
  }
  EXPECT_EQ(seen.size(), 4u);
}

TEST_F(PaymentServiceTest, StatusFaults) {
  struct Case {
    const char* fault;
    int status;
    bool json;
  } cases[] = {
      {"payment-400", 400, false},
      {"payment-500-json", 500, true},
      {"payment-empty", 200, false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.fault);
    sim_->clearFaults();
    sim_->setFault(c.fault);
    auto res = post(Site::Payment, kConfig, "");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.status);
    if (c.json)
      expectConfig(res->body);
    else
      EXPECT_FALSE(config(res->body).IsObject());
  }
}

TEST_F(PaymentServiceTest, PiecesFaultSendsTwoChunks) {
  sim_->setFault("payment-pieces");
  int port =
      std::stoi(sim_->baseURL(Site::Payment).substr(sim_->baseURL(Site::Payment).rfind(':') + 1));
  std::string raw = rawExchange(port, std::string("POST ") + kConfig +
                                          " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\n"
                                          "Connection: close\r\n\r\n");
  size_t head = raw.find("\r\n\r\n");
  ASSERT_NE(head, std::string::npos) << raw;
  EXPECT_NE(raw.substr(0, head).find("Transfer-Encoding: chunked"), std::string::npos);
  // Reassemble the chunks: two with data, then the last one.
  std::string rest = raw.substr(head + 4), joined;
  int chunks = 0;
  while (true) {
    size_t eol = rest.find("\r\n");
    ASSERT_NE(eol, std::string::npos);
    size_t n = std::stoul(rest.substr(0, eol), nullptr, 16);
    if (n == 0) break;
    joined += rest.substr(eol + 2, n);
    rest = rest.substr(eol + 2 + n + 2);
    ++chunks;
  }
  EXPECT_EQ(chunks, 2);
  expectConfig(joined);

  auto res = post(Site::Payment, kConfig, "");  // and a client sees the whole body
  ASSERT_TRUE(res);
  expectConfig(res->body);
}

TEST_F(PaymentServiceTest, SlowFaultOutlastsTheClient) {
  sim_->setFault("payment-slow");
  auto c = client(Site::Payment);
  c->set_read_timeout(0, 300 * 1000);
  EXPECT_FALSE(c->Post(kConfig, "", "text/plain"));
  EXPECT_TRUE(sim_->waitForRequest(Site::Payment, kConfig));
}

TEST_F(PaymentServiceTest, SuccessPageSitsOnEachConfigurationOrigin) {
  for (Site site : {Site::Payment, Site::PaymentSandbox}) {
    auto res = get(site, "/sdk/index.aspx?back=1");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_NE(res->body.find("支付成功"), std::string::npos);
    EXPECT_EQ(href(res->body, "back"), sim_->backMarkerURL());
  }
}

TEST_F(PaymentServiceTest, RechargePageButtonsRaiseTheThreeMarkersForTheOrder) {
  std::string query =
      "gameId=1&areaId=2&userId=77&roleId=4&price=6&goodsName=%E9%92%BB%E7%9F%B3%2060"
      "&proId=p1&proName=%E9%92%BB%E7%9F%B3%2060&memo=a&b=c&sourcetype=0&ver=1.0.6";
  auto res = get(Site::Recharge, "/pay/index.aspx?" + query);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(href(res->body, "callbackgame"), "vm://127.0.0.1/?mod=callbackgame");
  EXPECT_EQ(href(res->body, "callbackgame"), sim_->backMarkerURL());

  std::string alipay = href(res->body, "alipay");
  const std::string alipayMarker = "vm://127.0.0.1/?mod=alipay&val=";
  ASSERT_EQ(alipay.rfind(alipayMarker, 0), 0u) << alipay;
  auto order = sim::base64Decode(alipay.substr(alipayMarker.size()));
  ASSERT_TRUE(order);
  EXPECT_NE(order->find("subject=\"钻石 60\""), std::string::npos) << *order;
  EXPECT_NE(order->find("total_fee=\"6\""), std::string::npos) << *order;
  EXPECT_EQ(sim_->alipayMarkerURL(*order), alipay);

  std::string wechat = href(res->body, "xqtweixin");
  const std::string wechatMarker = "vm://127.0.0.1/?mod=xqtweixin&val=";
  ASSERT_EQ(wechat.rfind(wechatMarker, 0), 0u) << wechat;
  auto payload = sim::base64Decode(wechat.substr(wechatMarker.size()));
  ASSERT_TRUE(payload);
  rapidjson::Document d;
  d.Parse(payload->c_str());
  ASSERT_TRUE(d.IsObject()) << *payload;
  EXPECT_EQ(d.MemberCount(), 9u);
  for (const char* k : {"mhtOrderNo", "mhtOrderName", "mhtOrderDetail", "mhtOrderAmt", "notifyUrl",
                        "payChannelType", "consumerId", "sign", "superid"}) {
    ASSERT_TRUE(d.HasMember(k) && d[k].IsString()) << k;
  }
  EXPECT_STREQ(d["mhtOrderName"].GetString(), "钻石 60");
  EXPECT_STREQ(d["consumerId"].GetString(), "77");
  EXPECT_EQ(std::string(d["sign"].GetString()).size(), 32u);

  auto r = sim_->waitForRequest(Site::Recharge, "/pay/index.aspx");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->query, query);
}

TEST_F(PaymentServiceTest, MarkerHostIsAnOption) {
  sim::Options o;
  o.markerHost = "pay.example.invalid";
  startSim(o);
  auto res = get(Site::Recharge, "/pay/cp.aspx?amount=0&appId=0&ver=1.0.6");
  ASSERT_TRUE(res);
  EXPECT_EQ(href(res->body, "callbackgame"), "vm://pay.example.invalid/?mod=callbackgame");
  EXPECT_EQ(href(res->body, "alipay").rfind("vm://pay.example.invalid/?mod=alipay&val=", 0), 0u);
}

TEST_F(PaymentServiceTest, AlipayPostBackIsDecodedAndRecorded) {
  // Base64 with "+" and "/" in it: the body is not a form and must not be read as one.
  std::string text = "resultStatus={9000};memo={};result={abc>>?~~~}";
  std::string body = "resultCode=" + sim::base64Encode(text);
  ASSERT_NE(body.find_first_of("+/"), std::string::npos);
  auto ok = post(Site::AlipayCallback, "/sdk/alipay_callback.aspx", body);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->status, 200);
  EXPECT_NE(ok->body.find("支付成功"), std::string::npos);
  auto r = sim_->waitForRequest(Site::AlipayCallback, "/sdk/alipay_callback.aspx");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, body);
  auto back = sim::decodeAlipayPostBack(r->body);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->resultStatus, "9000");
  EXPECT_EQ(back->memo, "");
  EXPECT_EQ(back->result, "abc>>?~~~");

  auto cancelled =
      post(Site::AlipayCallback, "/sdk/alipay_callback.aspx",
           "resultCode=" + sim::base64Encode("resultStatus={6001};memo={x};result={}"));
  ASSERT_TRUE(cancelled);
  EXPECT_EQ(cancelled->status, 200);
  EXPECT_NE(cancelled->body.find("6001"), std::string::npos);

  auto bad = post(Site::AlipayCallback, "/sdk/alipay_callback.aspx", "resultCode=%%%");
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->status, 400);
}

}  // namespace
