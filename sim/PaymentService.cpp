// The payment configuration service (production and sandbox origins) and the success page the
// client derives from its address. A configuration request is a POST without body; the reply is
// a JSON object naming the recharge pages and the Alipay post-back page, or (with a fault) a page
// that embeds the address to ask next: the client takes the text from the first "http:" up to
// the first "';</script>".
#include <string>

#include "sim/Services.h"
#include "sim/Text.h"

namespace sim::detail {
namespace {

std::string configJson(ServiceContext& ctx) {
  std::string recharge = ctx.baseURL(Site::Recharge);
  return "{\"actionurl\":\"" + recharge + "/pay/index.aspx\",\"other_game_url\":\"" + recharge +
         "/pay/gamelist.aspx\",\"cp_actionurl\":\"" + recharge +
         "/pay/cp.aspx\",\"alipay_callback_url\":\"" + ctx.baseURL(Site::AlipayCallback) +
         "/sdk/alipay_callback.aspx\"}";
}

std::string embeddingPage(const std::string& next) {
  return "<html><head><meta charset=\"utf-8\"><script type=\"text/javascript\">"
         "window.location.href='" +
         next + "';</script></head><body></body></html>\n";
}

}  // namespace

void installPayment(httplib::Server& server, Site site, ServiceContext& ctx,
                    const Recorder& record) {
  route(server, "POST", "/sdk/paysdk_callback.aspx", site, record,
        [&ctx, site](const httplib::Request& req, httplib::Response& res) {
          if (ctx.fault("payment-slow")) ctx.slowReply();
          if (ctx.fault("payment-400")) {
            res.status = 400;
            res.set_content("<html><body><h1>Bad Request</h1></body></html>\n",
                            "text/html; charset=utf-8");
            return;
          }
          if (ctx.fault("payment-empty")) {
            res.set_content("", "text/html");
            return;
          }
          int page = req.has_param("page") ? std::atoi(req.get_param_value("page").c_str()) : 0;
          if (ctx.fault("payment-loop") || (ctx.fault("payment-html") && page == 0)) {
            std::string next =
                ctx.baseURL(site) + "/sdk/paysdk_callback.aspx?page=" + std::to_string(page + 1);
            res.set_content(embeddingPage(next), "text/html; charset=utf-8");
            return;
          }
          std::string json = configJson(ctx);
          if (ctx.fault("payment-500-json")) res.status = 500;
          if (ctx.fault("payment-pieces")) {
            std::string first = json.substr(0, json.size() / 2), second = json.substr(first.size());
            res.set_chunked_content_provider(
                "application/json; charset=utf-8",
                [&ctx, first, second](size_t, httplib::DataSink& sink) {
                  sink.write(first.data(), first.size());
                  if (ctx.pieceGap()) sink.write(second.data(), second.size());
                  sink.done();
                  return true;
                });
            return;
          }
          res.set_content(json, "application/json; charset=utf-8");
        });
  // The page the client shows itself after a WeChat-pay success.
  route(server, "GET", "/sdk/index.aspx", site, record,
        [&ctx](const httplib::Request&, httplib::Response& res) {
          std::string back = "vm://" + ctx.options().markerHost + "/?mod=callbackgame";
          res.set_content(
              "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head>"
              "<body><p>支付成功</p><a id=\"back\" href=\"" +
                  htmlEscape(back) + "\">返回游戏</a></body></html>\n",
              "text/html; charset=utf-8");
        });
}

}  // namespace sim::detail
