// The web login page and the login result address. The page talks to the native side through
// ironmarch:// bridge requests and ends a sign-in by navigating to the login result URL; a
// browser runs its script, the headless web view does not (tests then play it with page-navigate).
// The page reports every bridge reply it got to POST /sdk2/report.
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

// On load the page asks the bridge for its configuration, the device identifier and the saved
// accounts, one request at a time (a second navigation in the same task would cancel the first),
// shows each reply as plain text and reports it to its own origin. Replies are data: they are
// only ever read, never written into the page as markup.
constexpr std::string_view kLoginPage = R"PAGE(<!DOCTYPE html>
<html><head><meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>登录</title>
<style>
body { margin: 0; padding: 56px 12px 12px; background: #FFFFFF; color: #000000; font-family: sans-serif; }
#sim-mark { position: fixed; left: 0; top: 0; width: {{MARK_SIZE}}px; height: {{MARK_SIZE}}px; background: {{MARK_COLOUR}}; z-index: 2147483647; }
</style>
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
function setText(id, text) { document.getElementById(id).textContent = text; }
function show(text) { setText('status', text); }
function quickIrmLoginSuccess(r) { show('quickIrmLoginSuccess ' + JSON.stringify(r)); }
function quickIrmLoginFailure(r) { show('quickIrmLoginFailure ' + JSON.stringify(r)); }
function quickTLLoginSuccess(r) { show('quickTLLoginSuccess ' + JSON.stringify(r)); }
function quickTLLoginFailure(r) { show('quickTLLoginFailure ' + JSON.stringify(r)); }
var account = {uid: '{{UID}}', uname: '{{UNAME}}', token: '{{TOKEN}}'};
var signinURL = '{{SIGNIN}}';
var autoplay = '{{AUTOPLAY}}';

// Tells the simulator what the page got; settles either way, so a failed report never stops
// the page.
function report(method, value) {
  try {
    var body = JSON.stringify({method: method, type: typeof value, value: value});
    return fetch('/sdk2/report', {method: 'POST', body: body, keepalive: true})
        .then(function () {}, function () {});
  } catch (e) {
    return Promise.resolve();
  }
}
// A reply is an array of one element; an element that is an object or a list is its JSON text.
function element(r) { return Array.isArray(r) ? r[0] : undefined; }
function plain(r) {
  var v = element(r);
  if (v === undefined) return '-';
  return typeof v === 'string' ? v : JSON.stringify(v);
}
function showAccounts(r) {
  var list = document.getElementById('accounts');
  list.textContent = '';
  var users = null;
  try { users = JSON.parse(element(r)); } catch (e) {}
  if (!Array.isArray(users)) {
    list.textContent = plain(r);
    return;
  }
  users.forEach(function (u) {
    var item = document.createElement('li');
    item.textContent = String(u && u.uname) + ' (' + String(u && u.uid) + ')';
    list.appendChild(item);
  });
}
function ask(method, shown, next) {
  NativeBridge.call(method, undefined, function (r) {
    try { shown(r); } catch (e) {}
    report(method, r).then(next);
  });
}
function signIn(mod) {
  setText('state', 'signing-in');
  NativeBridge.call('addUser', account, function (r) {
    report('addUser', r).then(function () { window.location.href = signinURL + mod; });
  });
}
window.onload = function () {
  ask('getLoginConfig', function (r) { setText('config', plain(r)); }, function () {
    ask('getUniqueValue', function (r) { setText('device', plain(r)); }, function () {
      ask('findUser', showAccounts, function () {
        setText('state', 'ready');
        if (autoplay === 'signin') signIn('callbackLogin');
      });
    });
  });
};
</script></head>
<body>
<div id="sim-mark"></div>
<p id="status">登录</p>
<p>状态 <span id="state">loading</span></p>
<p>配置 <span id="config"></span></p>
<p>设备 <span id="device"></span></p>
<ul id="accounts"></ul>
<button id="login" onclick="signIn('callbackLogin')">登录</button>
<button id="guest" onclick="signIn('callbackGuest')">游客登录</button>
<button id="irm" onclick="NativeBridge.call('quickIrmLogin', undefined, null)">霜衡登录</button>
<button id="tl" onclick="NativeBridge.call('tlLogin', undefined, null)">托瓦登录</button>
<button id="version" onclick="NativeBridge.call('getSDKVersion', undefined, function (r) { show('SDK ' + plain(r)); })">版本</button>
<button id="close" onclick="NativeBridge.call('closeWebView', undefined, null)">关闭</button>
<a id="result" href="{{RESULT}}">result</a>
</body></html>
)PAGE";

std::string loginPage(ServiceContext& ctx) {
  const Options& o = ctx.options();
  return fillIn(kLoginPage, {{"MARK_SIZE", std::to_string(kPageMarkSize)},
                             {"MARK_COLOUR", cssColour(kLoginPageMarkColour)},
                             {"UID", jsText(o.uid)},
                             {"UNAME", jsText(o.uname)},
                             {"TOKEN", jsText(o.token)},
                             {"SIGNIN", jsText(ctx.baseURL(Site::LoginPage) + "/sdk2/signin?mod=")},
                             {"AUTOPLAY", jsText(ctx.takeAutoplay({"signin"}))},
                             {"RESULT", htmlEscape(loginResultURL(ctx, "callbackLogin"))}});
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
  installReport(page, "/sdk2/report", Site::LoginPage, record);
  route(login, "GET", "/oauth/loginSDK.aspx", Site::Login, record,
        [](const httplib::Request&, httplib::Response& res) {
          res.set_content(
              "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head>"
              "<body><p>登录成功</p></body></html>\n",
              "text/html; charset=utf-8");
        });
}

}  // namespace sim::detail
