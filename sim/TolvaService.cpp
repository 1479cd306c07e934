// The Tolvalink API: four signed GET requests under the API base, each answered with a flat JSON
// object whose values are quoted texts (the client cuts members at "," and values by position).
//
//   auth/access_token  sig = md5("access_token" + appid + secret + code + av + "ios")
//   tl/userinfo        sig = md5("userinfo" + access_token + uid)
//   auth/?op=check_token  sig = md5(access_token + uid + "check_token")
//   auth/refresh_token sig = md5("refresh_token" + appid + refresh_token)
#include <string>
#include <utility>
#include <vector>

#include "sim/Services.h"
#include "sim/Text.h"

namespace sim::detail {
namespace {

using Members = std::vector<std::pair<std::string, std::string>>;

// Values are quoted texts; "result" is a bare integer, as the client's ":1" test expects.
std::string flatJson(ServiceContext& ctx, int result, const Members& members) {
  // Answers the token and user requests by rebuilding each signature from the received parameters
  // and comparing it with "sig". A signed request passes commonFault first, then the signature
  // test, then the token or user tests, and leaves through flatJson and answer. The handlers share
  // the token store: the code exchange and the refresh add access tokens to it, while the user and
  // check requests accept only a token it holds. A client therefore has to exchange a code or
  // refresh before those two can succeed. Fault switches are read on each request, so a change
  // takes effect with the next one.
  std::string sep = ctx.fault("tolva-spaces") ? ", " : ",";
  // "result" comes first and the members follow in the caller's order, for example
  // {"result":1,"msg":"ok"}. Because the client reads values by position, reordering a member list
  // changes what it sees.
  std::string out = "{\"result\":" + std::to_string(result);
  for (auto& [k, v] : members) out += sep + "\"" + k + "\":\"" + v + "\"";
  out += "}";
  if (ctx.fault("tolva-trailing-newline")) out += "\n";
  return out;
}

// Leaves the HTTP status alone. A refusal is an ordinary reply with result 0, not an HTTP error.
void answer(ServiceContext& ctx, httplib::Response& res, const std::string& json) {
  res.set_content(json, "application/json; charset=utf-8");
}

// The faults every request shares; true when the reply is already made.
bool commonFault(ServiceContext& ctx, httplib::Response& res) {
  // The delay does not end the request, so "tolva-slow" can be combined with another fault or with
  // a normal answer. If "tolva-500" and "tolva-empty" are both on, the 500 reply wins.
  if (ctx.fault("tolva-slow")) ctx.slowReply();
  if (ctx.fault("tolva-500")) {
    res.status = 500;
    res.set_content("<html><body><h1>500 Internal Server Error</h1></body></html>\n",
                    "text/html; charset=utf-8");
    return true;
  }
  if (ctx.fault("tolva-empty")) {
    res.set_content("", "application/json");
    return true;
  }
  return false;
}

// An absent parameter counts as empty text, so it adds nothing to a signature and the comparison
// still runs.
std::string param(const httplib::Request& req, const char* name) {
  return req.has_param(name) ? req.get_param_value(name) : std::string();
}

}  // namespace

// The handlers keep references to ctx and tokens, so both must outlive the server's last request.
void installTolva(httplib::Server& server, ServiceContext& ctx, TolvaTokens& tokens,
                  const Recorder& record) {
  route(server, "GET", "/auth/access_token", Site::Tolva, record,
        [&ctx, &tokens](const httplib::Request& req, httplib::Response& res) {
          if (commonFault(ctx, res)) return;
          const Options& o = ctx.options();
          std::string appid = param(req, "appid"), secret = param(req, "secret"),
                      code = param(req, "code"), av = param(req, "av");
          // The parts are joined without separators, so their order is the whole rule: appid 1,
          // secret 2, code 3 and av 4 give the MD5 of "access_token1234ios".
          std::string sig = md5Hex("access_token" + appid + secret + code + av + "ios");
          // A request without a code is refused even when its signature is right, and with the
          // same message. Any other code is accepted; appid and secret matter only through the
          // signature.
          if (param(req, "op") != "access_token" || code.empty() || param(req, "sig") != sig) {
            answer(ctx, res, flatJson(ctx, 0, {{"msg", "签名错误"}}));
            return;
          }
          // With this fault the reply still reports success but carries an empty token, and
          // nothing is added to the store.
          std::string access = ctx.fault("tolva-empty-token") ? "" : o.tolvaAccessToken;
          // Stored before the reply goes out, so the client can use the token at once in a user or
          // check request.
          if (!access.empty()) tokens.add(access);
          answer(ctx, res,
                 flatJson(ctx, 1,
                          {{"msg", "授权成功"},
                           {"uid", o.tolvaUid},
                           {"name", o.tolvaName},
                           {"access_token", access},
                           {"refresh_token", o.tolvaRefreshToken}}));
        });

  route(server, "GET", "/tl/userinfo", Site::Tolva, record,
        [&ctx, &tokens](const httplib::Request& req, httplib::Response& res) {
          if (commonFault(ctx, res)) return;
          const Options& o = ctx.options();
          std::string token = param(req, "access_token"), uid = param(req, "uid");
          if (param(req, "op") != "userinfo" ||
              param(req, "sig") != md5Hex("userinfo" + token + uid)) {
            answer(ctx, res, flatJson(ctx, 0, {{"msg", "签名错误"}}));
            return;
          }
          // Tested after the signature, so the message tells a wrongly signed request from one
          // with an unknown token or another user's uid.
          if (!tokens.valid(token) || uid != o.tolvaUid) {
            answer(ctx, res, flatJson(ctx, 0, {{"msg", "access_token无效"}}));
            return;
          }
          // The name goes out as "nick" here but as "name" in the code exchange. The avatar
          // address is built per request from the site's current base URL.
          answer(ctx, res,
                 flatJson(ctx, 1,
                          {{"msg", "ok"},
                           {"uid", o.tolvaUid},
                           {"nick", o.tolvaName},
                           {"sex", "F"},
                           {"avatar", ctx.baseURL(Site::Tolva) + "/avatar.png"},
                           {"country", "中国"},
                           {"province", "浙江"},
                           {"city", "杭州"},
                           {"sign", "hello"}}));
        });

  // The check request's path is the API base's "auth/" with op=check_token.
  route(server, "GET", "/auth/", Site::Tolva, record,
        [&ctx, &tokens](const httplib::Request& req, httplib::Response& res) {
          if (commonFault(ctx, res)) return;
          std::string token = param(req, "access_token"), uid = param(req, "uid");
          // Here the fixed word comes last in the signed text, unlike in the other three requests.
          bool signedOk = param(req, "op") == "check_token" &&
                          param(req, "sig") == md5Hex(token + uid + "check_token");
          if (!signedOk) {
            answer(ctx, res, flatJson(ctx, 0, {{"msg", "签名错误"}}));
            return;
          }
          // Three things must hold: the fault is off, the token is in the store and the uid is the
          // configured one. A failure from the fault looks to the client just like an invalid
          // token.
          bool ok = !ctx.fault("tolva-check-fails") && tokens.valid(token) &&
                    uid == ctx.options().tolvaUid;
          answer(ctx, res, flatJson(ctx, ok ? 1 : 0, {{"msg", ok ? "ok" : "access_token无效"}}));
        });

  route(server, "GET", "/auth/refresh_token", Site::Tolva, record,
        [&ctx, &tokens](const httplib::Request& req, httplib::Response& res) {
          if (commonFault(ctx, res)) return;
          const Options& o = ctx.options();
          std::string appid = param(req, "appid"), refresh = param(req, "refresh_token");
          if (param(req, "op") != "refresh_token" ||
              param(req, "sig") != md5Hex("refresh_token" + appid + refresh)) {
            answer(ctx, res, flatJson(ctx, 0, {{"msg", "签名错误"}}));
            return;
          }
          // The refresh token must equal the configured one. It is handed back unchanged below, so
          // a client can refresh with it repeatedly.
          if (ctx.fault("tolva-refresh-fails") || refresh != o.tolvaRefreshToken) {
            answer(ctx, res, flatJson(ctx, 0, {{"msg", "refresh_token无效"}}));
            return;
          }
          // The serial sets the new token apart from the one the code exchange issued: serial 7
          // gives "sim-tl-access-7" with the default options. The earlier token is not removed
          // here, so this handler does not end its use.
          std::string access = ctx.fault("tolva-empty-token")
                                   ? ""
                                   : o.tolvaAccessToken + "-" + std::to_string(ctx.nextSerial());
          if (!access.empty()) tokens.add(access);
          // This success reply has no "msg", so "uid" directly follows "result", one position
          // earlier than in the code exchange.
          answer(ctx, res,
                 flatJson(ctx, 1,
                          {{"uid", o.tolvaUid},
                           {"access_token", access},
                           {"refresh_token", o.tolvaRefreshToken}}));
        });

  // A plain page with no signature. It does not call commonFault, so the Tolva faults leave it
  // unchanged.
  route(server, "GET", "/d/", Site::Tolva, record,
        [](const httplib::Request&, httplib::Response& res) {
          res.set_content("<!DOCTYPE html><html><body><p>托尔瓦</p></body></html>\n",
                          "text/html; charset=utf-8");
        });
}

}  // namespace sim::detail
