// The recharge pages (opened with the order as their query) and the Alipay post-back page. A
// recharge page links the three markers: back to the game, Alipay (Base64 of an order text) and
// WeChat Pay (Base64 of a JSON object with the nine order members).
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <string>

#include "sim/Services.h"
#include "sim/Text.h"

namespace sim::detail {

std::string markerURL(std::string_view markerHost, std::string_view mod, std::string_view payload) {
  return "vm://" + std::string(markerHost) + "/?mod=" + std::string(mod) +
         "&val=" + base64Encode(payload);
}

namespace {

struct Order {
  std::string number, name, detail, price, user;
};

Order orderFrom(const httplib::Request& req, ServiceContext& ctx) {
  auto get = [&](const char* k) {
    return req.has_param(k) ? req.get_param_value(k) : std::string();
  };
  Order o;
  o.number = "SIM" + std::to_string(100000 + ctx.nextSerial());
  bool cp = req.path == "/pay/cp.aspx";
  o.name = cp ? "CP" + get("cpOrderId") : get("goodsName");
  o.detail = cp ? get("memo") : get("proName");
  o.price = cp ? get("amount") : get("price");
  o.user = cp ? get("accountId") : get("userId");
  return o;
}

std::string alipayOrderText(const Order& o) {
  return "out_trade_no=\"" + o.number + "\"&subject=\"" + o.name + "\"&body=\"" + o.detail +
         "\"&total_fee=\"" + o.price + "\"";
}

std::string wechatPayload(const Order& o, ServiceContext& ctx) {
  std::string notify = ctx.baseURL(Site::Recharge) + "/pay/notify.aspx";
  std::string channel = "13", superid = "sim";
  // The service signs the order; the client passes the signature on untouched.
  std::string sign = md5Hex(o.number + o.name + o.detail + o.price + notify + channel + o.user +
                            superid + ctx.options().quickLoginAppKey);
  rapidjson::StringBuffer buf;
  rapidjson::Writer<rapidjson::StringBuffer> w(buf);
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

std::string rechargePage(const Order& o, ServiceContext& ctx) {
  const std::string& host = ctx.options().markerHost;
  std::string back = "vm://" + host + "/?mod=callbackgame";
  std::string alipay = markerURL(host, "alipay", alipayOrderText(o));
  std::string wechat = markerURL(host, "xqtweixin", wechatPayload(o, ctx));
  return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>充值中心</title></head>\n"
         "<body>\n<p id=\"order\">" +
         htmlEscape(o.number) + " " + htmlEscape(o.name) + " " + htmlEscape(o.price) +
         "</p>\n<a id=\"alipay\" href=\"" + htmlEscape(alipay) + "\">支付宝支付</a>\n" +
         "<a id=\"xqtweixin\" href=\"" + htmlEscape(wechat) + "\">微信支付</a>\n" +
         "<a id=\"callbackgame\" href=\"" + htmlEscape(back) + "\">返回游戏</a>\n" +
         "<a id=\"help\" href=\"/pay/help.aspx\">帮助</a>\n</body></html>\n";
}

std::string resultPage(const std::string& text) {
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body><p id=\"result\">" +
         htmlEscape(text) + "</p></body></html>\n";
}

}  // namespace

void installRecharge(httplib::Server& recharge, httplib::Server& alipay, ServiceContext& ctx,
                     const Recorder& record) {
  for (const char* path : {"/pay/index.aspx", "/pay/gamelist.aspx", "/pay/cp.aspx"}) {
    route(recharge, "GET", path, Site::Recharge, record,
          [&ctx](const httplib::Request& req, httplib::Response& res) {
            res.set_header("Cache-Control", "no-store");
            res.set_content(rechargePage(orderFrom(req, ctx), ctx), "text/html; charset=utf-8");
          });
  }
  route(recharge, "GET", "/pay/help.aspx", Site::Recharge, record,
        [](const httplib::Request&, httplib::Response& res) {
          res.set_content(resultPage("帮助"), "text/html; charset=utf-8");
        });
  // The body is "resultCode=" and raw Base64 (its "+" must not be read as a blank).
  route(alipay, "POST", "/sdk/alipay_callback.aspx", Site::AlipayCallback, record,
        [](const httplib::Request& req, httplib::Response& res) {
          auto back = decodeAlipayPostBack(req.body);
          if (!back) {
            res.status = 400;
            res.set_content(resultPage("参数错误"), "text/html; charset=utf-8");
            return;
          }
          std::string text =
              back->resultStatus == "9000" ? "支付成功" : "支付未完成 (" + back->resultStatus + ")";
          res.set_content(resultPage(text), "text/html; charset=utf-8");
        });
}

}  // namespace sim::detail
