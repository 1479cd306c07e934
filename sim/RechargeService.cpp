// The recharge pages (opened with the order as their query) and the Alipay post-back page. A
// recharge page raises the three markers from its buttons: back to the game, Alipay (Base64 of an
// order text) and WeChat Pay (Base64 of a JSON object with the nine order members).
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <string>

#include "sim/Services.h"
#include "sim/Text.h"

namespace sim::detail {

// Builds the recharge pages and reads the Alipay post-back. A GET on one of the three page paths
// makes a fresh order from the query; the order is turned into an Alipay text and a signed WeChat
// JSON object, and both go through markerURL into button attributes of the page template. The
// post-back takes the other direction: its body is decoded and the status becomes a short result
// page. Handlers keep a reference to the context, so it must outlive the servers, and they keep no
// order between requests.
std::string markerURL(std::string_view markerHost, std::string_view mod, std::string_view payload) {
  return "vm://" + std::string(markerHost) + "/?mod=" + std::string(mod) +
         "&val=" + base64Encode(payload);
}

namespace {

// One order as the page shows it. The values stay unescaped here; each output escapes or encodes
// them for its own format.
struct Order {
  std::string number, name, detail, price, user;
};

// Turns the query of a recharge page into an order. A parameter that is absent becomes an empty
// text, so an incomplete query still gives a page.
Order orderFrom(const httplib::Request& req, ServiceContext& ctx) {
  auto get = [&](const char* k) {
    return req.has_param(k) ? req.get_param_value(k) : std::string();
  };
  Order o;
  // The serial makes the number differ on each load, even for the same query. With serial 1 it is
  // "SIM100001". Issued tokens draw on the same counter, so order numbers can have gaps.
  o.number = "SIM" + std::to_string(100000 + ctx.nextSerial());
  // The cp page names its parameters differently. There cpOrderId=7 and amount=6 give the name
  // "CP7" and the price "6"; on the other two pages goodsName and price are read instead.
  bool cp = req.path == "/pay/cp.aspx";
  o.name = cp ? "CP" + get("cpOrderId") : get("goodsName");
  o.detail = cp ? get("memo") : get("proName");
  o.price = cp ? get("amount") : get("price");
  o.user = cp ? get("accountId") : get("userId");
  return o;
}

// For number SIM100001, name Gold, detail Bag and price 6 the text is
// out_trade_no="SIM100001"&subject="Gold"&body="Bag"&total_fee="6". The quotes belong to the text,
// which markerURL then encodes as a whole.
std::string alipayOrderText(const Order& o) {
  return "out_trade_no=\"" + o.number + "\"&subject=\"" + o.name + "\"&body=\"" + o.detail +
         "\"&total_fee=\"" + o.price + "\"";
}

// Signs the order and writes it as JSON. The digest takes the values in member order without
// separators, leaves out "sign" itself and ends with the key, so a changed value or order gives
// another signature.
std::string wechatPayload(const Order& o, ServiceContext& ctx) {
  std::string notify = ctx.baseURL(Site::Recharge) + "/pay/notify.aspx";
  std::string channel = "13", superid = "sim";
  // The service signs the order; the client passes the signature on untouched.
  std::string sign = md5Hex(o.number + o.name + o.detail + o.price + notify + channel + o.user +
                            superid + ctx.options().quickLoginAppKey);
  rapidjson::StringBuffer buf;
  rapidjson::Writer<rapidjson::StringBuffer> w(buf);
  // RapidJSON copies string bytes without checking them by default, so query bytes that are not
  // UTF-8 are replaced first to keep the JSON readable. The length is passed so that an embedded
  // zero byte does not cut the value.
  auto member = [&](const char* k, const std::string& v) {
    w.Key(k);
    std::string s = toValidUtf8(v);
    w.String(s.data(), rapidjson::SizeType(s.size()));
  };
  w.StartObject();
  member("mhtOrderNo", o.number);
  member("mhtOrderName", o.name);
  member("mhtOrderDetail", o.detail);
  member("mhtOrderAmt", o.price);
  member("notifyUrl", notify);
  member("payChannelType", channel);
  member("consumerId", o.user);
  member("sign", sign);
  member("superid", superid);
  w.EndObject();
  return buf.GetString();
}

// The page shows the order and every item of its own query (as plain text), reports the query to
// POST /pay/report, and raises a marker from each of its three buttons; with an autoplay step it
// clicks that button once shown.
constexpr std::string_view kRechargePage = R"PAGE(<!DOCTYPE html>
<html><head><meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>充值中心</title>
<style>
body { margin: 0; padding: 56px 12px 12px; background: #FFFFFF; color: #000000; font-family: sans-serif; }
#sim-mark { position: fixed; left: 0; top: 0; width: {{MARK_SIZE}}px; height: {{MARK_SIZE}}px; background: {{MARK_COLOUR}}; z-index: 2147483647; }
</style>
<script>
var autoplay = '{{AUTOPLAY}}';
function report(method, value) {
  try {
    var body = JSON.stringify({method: method, type: typeof value, value: value});
    return fetch('/pay/report', {method: 'POST', body: body, keepalive: true})
        .then(function () {}, function () {});
  } catch (e) {
    return Promise.resolve();
  }
}
function raise() { window.location.href = this.getAttribute('data-marker'); }
window.onload = function () {
  var query = {};
  var list = document.getElementById('query');
  new URLSearchParams(window.location.search).forEach(function (value, name) {
    query[name] = value;
    var item = document.createElement('li');
    item.textContent = name + ': ' + value;
    list.appendChild(item);
  });
  ['alipay', 'xqtweixin', 'callbackgame'].forEach(function (id) {
    document.getElementById(id).onclick = raise;
  });
  document.getElementById('state').textContent = 'ready';
  report('query', query).then(function () {
    var button = autoplay ? document.getElementById(autoplay) : null;
    if (button) button.click();
  });
};
</script></head>
<body>
<div id="sim-mark"></div>
<p>状态 <span id="state">loading</span></p>
<p id="order">{{ORDER}}</p>
<ul id="query"></ul>
<button type="button" id="alipay" data-marker="{{ALIPAY}}">支付宝支付</button>
<button type="button" id="xqtweixin" data-marker="{{WECHAT}}">微信支付</button>
<button type="button" id="callbackgame" data-marker="{{BACK}}">返回游戏</button>
<a id="help" href="/pay/help.aspx">帮助</a>
</body></html>
)PAGE";

// Both payment markers come from the same order, so they carry the same number. Values are escaped
// for the place they fill: jsText inside the script's quotes, htmlEscape in text and attributes. A
// marker's "&val=" is thus written as an entity, and getAttribute gives the plain address back to
// the script.
std::string rechargePage(const Order& o, ServiceContext& ctx) {
  const std::string& host = ctx.options().markerHost;
  std::string back = "vm://" + host + "/?mod=callbackgame";
  std::string alipay = markerURL(host, "alipay", alipayOrderText(o));
  std::string wechat = markerURL(host, "xqtweixin", wechatPayload(o, ctx));
  return fillIn(kRechargePage,
                {{"MARK_SIZE", std::to_string(kPageMarkSize)},
                 {"MARK_COLOUR", cssColour(kRechargePageMarkColour)},
                 {"AUTOPLAY", jsText(ctx.takeAutoplay({"alipay", "xqtweixin", "callbackgame"}))},
                 {"ORDER", htmlEscape(o.number + " " + o.name + " " + o.price)},
                 {"ALIPAY", htmlEscape(alipay)},
                 {"WECHAT", htmlEscape(wechat)},
                 {"BACK", htmlEscape(back)}});
}

// Escapes the text because the post-back page passes in a status taken from the request body.
std::string resultPage(const std::string& text) {
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body><p id=\"result\">" +
         htmlEscape(text) + "</p></body></html>\n";
}

}  // namespace

// Installs handlers on two servers, since the post-back has an origin of its own. Registration has
// to happen before the catch-all routes that start() adds.
void installRecharge(httplib::Server& recharge, httplib::Server& alipay, ServiceContext& ctx,
                     const Recorder& record) {
  // The three pages share one handler; orderFrom tells the cp page apart by its path.
  for (const char* path : {"/pay/index.aspx", "/pay/gamelist.aspx", "/pay/cp.aspx"}) {
    route(recharge, "GET", path, Site::Recharge, record,
          [&ctx](const httplib::Request& req, httplib::Response& res) {
            // A cached copy would repeat the old order number and autoplay step, and the load
            // would not be recorded.
            res.set_header("Cache-Control", "no-store");
            res.set_content(rechargePage(orderFrom(req, ctx), ctx), "text/html; charset=utf-8");
          });
  }
  installReport(recharge, "/pay/report", Site::Recharge, record);
  route(recharge, "GET", "/pay/help.aspx", Site::Recharge, record,
        [](const httplib::Request&, httplib::Response& res) {
          res.set_content(resultPage("帮助"), "text/html; charset=utf-8");
        });
  // The body is "resultCode=" and raw Base64 (its "+" must not be read as a blank).
  route(alipay, "POST", "/sdk/alipay_callback.aspx", Site::AlipayCallback, record,
        [](const httplib::Request& req, httplib::Response& res) {
          // A missing prefix, bad Base64 or a wrong field layout gives no value here and ends in
          // the 400 page.
          auto back = decodeAlipayPostBack(req.body);
          if (!back) {
            res.status = 400;
            res.set_content(resultPage("参数错误"), "text/html; charset=utf-8");
            return;
          }
          // A status other than "9000" is still a readable post-back: "6001" gives "支付未完成 (6001)"
          // with the normal 200, not an error status.
          std::string text =
              back->resultStatus == "9000" ? "支付成功" : "支付未完成 (" + back->resultStatus + ")";
          res.set_content(resultPage(text), "text/html; charset=utf-8");
        });
}

}  // namespace sim::detail
