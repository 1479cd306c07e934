// The web login page and the login result address. The page talks to the native side through
// ironmarch:// bridge requests and ends a sign-in by navigating to the login result URL; a
// browser runs its script, the headless web view does not (tests then play it with page-navigate).
#include <string>

#include "sim/Services.h"
#include "sim/Text.h"

namespace sim::detail {

std::string loginResultURL(const ServiceContext& ctx, std::string_view mod) {
  const Options& o = ctx.options();
  return ctx.baseURL(Site::Login) + "/oauth/loginSDK.aspx?mod=" + percentEncode(mod) +
         "&token=" + percentEncode(o.token) + "&uid=" + percentEncode(o.uid) +
         "&username=" + percentEncode(o.uname);
}

namespace {

// A text inside a single-quoted script literal in an HTML page.
std::string jsText(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\\' || c == '\'')
      out += std::string("\\") + c;
    else if (c == '<')
      out += "\\x3c";
    else if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
  return out;
}

std::string loginPage(ServiceContext& ctx) {
  const Options& o = ctx.options();
  std::string signin = ctx.baseURL(Site::LoginPage) + "/sdk2/signin?mod=";
  return R"PAGE(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>登录</title>
<script>
var NativeBridge = {
  nextId: 1, callbacks: {},
  call: function (method, args, done) {
    var id = this.nextId++;
    this.callbacks[id] = done;
    var req = {callbackId: id};
    if (args !== undefined) req.args = JSON.stringify(args);
    window.location.href = 'ironmarch://' + method + '#' + encodeURIComponent(JSON.stringify(req));
  },
  resultForCallback: function (id, result) {
    var done = this.callbacks[id];
    delete this.callbacks[id];
    if (done) done(result);
  }
};
function show(text) { document.getElementById('status').textContent = text; }
function quickIrmLoginSuccess(r) { show('quickIrmLoginSuccess ' + JSON.stringify(r)); }
function quickIrmLoginFailure(r) { show('quickIrmLoginFailure ' + JSON.stringify(r)); }
function quickTLLoginSuccess(r) { show('quickTLLoginSuccess ' + JSON.stringify(r)); }
function quickTLLoginFailure(r) { show('quickTLLoginFailure ' + JSON.stringify(r)); }
var account = {uid: ')PAGE" +
         jsText(o.uid) + "', uname: '" + jsText(o.uname) + "', token: '" + jsText(o.token) +
         R"PAGE('};
function signIn(mod) {
  NativeBridge.call('addUser', account, function () {
    window.location.href = ')PAGE" +
         jsText(signin) + R"PAGE(' + mod;
  });
}
window.onload = function () {
  NativeBridge.call('getSDKVersion', undefined, function (r) { show('SDK ' + r[0]); });
};
</script></head>
<body>
<p id="status">登录</p>
<button id="login" onclick="signIn('callbackLogin')">登录</button>
<button id="guest" onclick="signIn('callbackGuest')">游客登录</button>
<button id="irm" onclick="NativeBridge.call('quickIrmLogin', undefined, null)">霜衡登录</button>
<button id="tl" onclick="NativeBridge.call('tlLogin', undefined, null)">托瓦登录</button>
<button id="close" onclick="NativeBridge.call('closeWebView', undefined, null)">关闭</button>
<a id="result" href=")PAGE" +
         htmlEscape(loginResultURL(ctx, "callbackLogin")) + R"PAGE(">result</a>
</body></html>
)PAGE";
}

}  // namespace

void installLoginPages(httplib::Server& page, httplib::Server& login, ServiceContext& ctx,
                       const Recorder& record) {
  route(page, "GET", "/sdk2/index.html", Site::LoginPage, record,
        [&ctx](const httplib::Request&, httplib::Response& res) {
          res.set_header("Cache-Control", "no-store");
          res.set_content(loginPage(ctx), "text/html; charset=utf-8");
        });
  // A sign-in ends with a redirect to the login result URL on the other host.
  route(page, "GET", "/sdk2/signin", Site::LoginPage, record,
        [&ctx](const httplib::Request& req, httplib::Response& res) {
          std::string mod = req.get_param_value("mod");
          res.set_redirect(loginResultURL(ctx, mod.empty() ? "callbackLogin" : mod));
        });
  route(login, "GET", "/oauth/loginSDK.aspx", Site::Login, record,
        [](const httplib::Request&, httplib::Response& res) {
          res.set_content(
              "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head>"
              "<body><p>登录成功</p></body></html>\n",
              "text/html; charset=utf-8");
        });
}

}  // namespace sim::detail
