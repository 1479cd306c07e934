// The companion quick-login service: a signed form in, an XML document out whose character data
// is a JSON object ("token" on success; "result" 0 and a message on failure).
//
// Form: appId, CurrentLoginIp, UcGameID, acAccount, sessionid, sing, where
//   sing = md5(appId + CurrentLoginIp + UcGameID + acAccount + sessionid + appKey), lower-case hex.
#include <string>

#include "sim/Services.h"
#include "sim/Text.h"

namespace sim::detail {
namespace {

const char* kXmlHead = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
const char* kOpen = "<string xmlns=\"http://tempuri.org/\">";
const char* kClose = "</string>";

std::string xmlText(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else
      out += c;
  }
  return out;
}

std::string successJson(const std::string& token) {
  return R"({"result":1,"msg":"登录成功","token":")" + token + "\"}";
}

std::string reply(ServiceContext& ctx, const std::string& json) {
  if (ctx.fault("quick-login-split")) {
    // Cut the JSON in three: a CDATA section, the middle as text with every quote written as an
    // entity reference, and another CDATA section. An XML reader hands these over in pieces.
    size_t a = json.size() / 3, b = 2 * json.size() / 3;
    std::string middle;
    for (char c : json.substr(a, b - a))
      middle += c == '"' ? std::string("&quot;") : xmlText({&c, 1});
    return kXmlHead + std::string(kOpen) + "<![CDATA[" + json.substr(0, a) + "]]>" + middle +
           "<![CDATA[" + json.substr(b) + "]]>" + kClose + "\n";
  }
  return kXmlHead + std::string(kOpen) + xmlText(json) + kClose + "\n";
}

// Nested entities that expand to 10^9 copies of a short text if a reader expands them.
std::string entityReply(const std::string& token) {
  std::string doc = "<?xml version=\"1.0\"?>\n<!DOCTYPE string [\n<!ENTITY e0 \"lol\">\n";
  for (int i = 1; i <= 9; ++i) {
    doc += "<!ENTITY e" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) doc += "&e" + std::to_string(i - 1) + ";";
    doc += "\">\n";
  }
  doc += "]>\n<string>{\"result\":1,\"token\":\"" + token + "&e9;\"}</string>\n";
  return doc;
}

}  // namespace

void installQuickLogin(httplib::Server& login, ServiceContext& ctx, const Recorder& record) {
  route(login, "POST", "/oauth/OAuthToken.asmx/TelUserLogin", Site::Login, record,
        [&ctx](const httplib::Request& req, httplib::Response& res) {
          if (ctx.fault("quick-login-slow")) ctx.slowReply();
          if (ctx.fault("quick-login-500")) {
            res.status = 500;
            res.set_content("System.InvalidOperationException: the request failed.\n",
                            "text/plain; charset=utf-8");
            return;
          }
          if (ctx.fault("quick-login-html")) {
            res.set_content(
                "<!DOCTYPE html>\n<html><head><title>Service Unavailable</title></head>"
                "<body><h1>Service Unavailable</h1><br><p>Please try again later.</body></html>\n",
                "text/html; charset=utf-8");
            return;
          }
          if (ctx.fault("quick-login-empty")) {
            res.set_content("", "text/xml; charset=utf-8");
            return;
          }
          const Options& o = ctx.options();
          if (ctx.fault("quick-login-entity")) {
            res.set_content(entityReply(o.quickLoginToken), "text/xml; charset=utf-8");
            return;
          }
          const std::string& body = req.body;
          std::string appId = formValue(body, "appId"), ip = formValue(body, "CurrentLoginIp"),
                      gameId = formValue(body, "UcGameID"), account = formValue(body, "acAccount"),
                      session = formValue(body, "sessionid"), sing = formValue(body, "sing");
          std::string expected =
              md5Hex(appId + ip + gameId + account + session + o.quickLoginAppKey);
          std::string json;
          if (appId.empty() || gameId.empty() || account.empty() || session.empty())
            json = R"({"result":0,"msg":"参数错误"})";
          else if (sing != expected)
            json = R"({"result":0,"msg":"签名错误"})";
          else
            json = successJson(o.quickLoginToken);
          res.set_content(reply(ctx, json), "text/xml; charset=utf-8");
        });
}

}  // namespace sim::detail
