// The local platform simulator: the game platform's HTTP services on 127.0.0.1 (http, or https with
// a given certificate), each site on its own free port. It records every request it receives and
// has named fault switches that can be turned on and off while it runs. Tests use it in-process;
// the gameshell-sim program wraps it for the demo and for people.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sim {

// Each site is one server (one origin). The login page and the login result address live on two
// sites; so do the recharge page, the Alipay post-back page and the success page (which sits on
// the configuration service's own origin, as the client derives its address from it).
enum class Site {
  LoginPage,       // /sdk2/index.html, /sdk2/signin, /sdk2/report
  Login,           // /oauth/loginSDK.aspx, /oauth/OAuthToken.asmx/TelUserLogin
  Tolva,           // auth/access_token, tl/userinfo, auth/?op=check_token, auth/refresh_token, d/
  Payment,         // /sdk/paysdk_callback.aspx, /sdk/index.aspx (production)
  PaymentSandbox,  // the same on the sandbox origin
  Recharge,        // /pay/index.aspx, /pay/gamelist.aspx, /pay/cp.aspx, /pay/report
  AlipayCallback,  // /sdk/alipay_callback.aspx
};
inline constexpr Site kAllSites[] = {Site::LoginPage,     Site::Login,          Site::Tolva,
                                     Site::Payment,       Site::PaymentSandbox, Site::Recharge,
                                     Site::AlipayCallback};
// "login-page", "login", "tolva", "payment", "payment-sandbox", "recharge", "alipay-callback".
std::string_view siteName(Site site);

// Each page shows a square of its own colour at its top-left corner (<div id="sim-mark">,
// position fixed at 0,0, kPageMarkSize CSS pixels wide and high), so a screenshot tells which
// page is on screen. Nothing else on either page uses these colours (0xRRGGBB).
inline constexpr unsigned kLoginPageMarkColour = 0xFF00FF;
inline constexpr unsigned kRechargePageMarkColour = 0x00FFFF;
inline constexpr int kPageMarkSize = 48;

// Steps the pages take by themselves, in order, each by the next page that can take it: "signin"
// (a login page, once its bridge replies came, signs in as its button does, mod callbackLogin);
// "alipay", "xqtweixin", "callbackgame" (a recharge page, once shown, clicks that button).
inline constexpr std::string_view kAutoplaySteps[] = {"signin", "alipay", "xqtweixin",
                                                      "callbackgame"};

struct Options {
  std::string host = "127.0.0.1";
  // Host name written into the login site's addresses (the login result address and the companion
  // login), e.g. "localhost" so that the two login hosts differ by name too; empty: `host`.
  std::string loginHost;
  // PEM files; both set: every site speaks https with them.
  std::filesystem::path certFile;
  std::filesystem::path keyFile;
  // Signing constant of the companion quick-login form (the client's `login.quickLoginAppKey`).
  std::string quickLoginAppKey = "SIMULATORKEYS0123456789ABCDEF";
  // Host the recharge page writes into its vm:// markers (the client's `payment.markerHost`).
  std::string markerHost = "127.0.0.1";
  // The platform account the login page and the companion login hand out.
  std::string uid = "10001";
  std::string uname = "player";
  std::string token = "sim-login-token";
  std::string quickLoginToken = "sim-quick-token";
  // The Tolvalink user and the tokens a code exchange issues.
  std::string tolvaUid = "20001";
  std::string tolvaName = "tlplayer";
  std::string tolvaAccessToken = "sim-tl-access";
  std::string tolvaRefreshToken = "sim-tl-refresh";
  // How long a "slow" fault holds its reply (a stop ends the wait at once), and the gap between
  // the two pieces of a body sent in pieces.
  std::chrono::milliseconds slowDelay{65000};
  std::chrono::milliseconds pieceGap{300};
  // When set, every received request is appended to this file as one JSON line.
  std::filesystem::path recordFile;
  // Autoplay steps (kAutoplaySteps). A step is used up when a page of its kind is served; that
  // page takes it. Empty: the pages wait for the user.
  std::vector<std::string> autoplay;
};

struct RecordedRequest {
  Site site{};
  std::string method;
  std::string path;   // decoded path
  std::string query;  // raw query text after "?", or empty
  std::multimap<std::string, std::string> headers;
  std::string body;
  // The decoded value of a query item (or of a form item for form bodies); empty when absent.
  std::string param(const std::string& name) const;
  std::optional<std::string> header(const std::string& name) const;  // any letter case
};

// What a page reported to its own origin (POST /sdk2/report or /pay/report, a JSON object):
// the login page one report per bridge reply ("getLoginConfig", "getUniqueValue", "findUser",
// "addUser"; value is the reply as the page got it), the recharge page its query ("query"; value
// is an object of the query's items).
struct PageReport {
  std::string method;
  std::string type;       // the value's JavaScript typeof
  std::string valueJson;  // the value as compact JSON text
};

struct FaultInfo {
  std::string_view name;
  std::string_view help;
};

// What the recharge page posted back for an Alipay result: "resultCode=" and the Base64 of
// "resultStatus={S};memo={M};result={R}".
struct AlipayPostBack {
  std::string resultStatus;
  std::string memo;
  std::string result;
};
std::optional<AlipayPostBack> decodeAlipayPostBack(std::string_view body);

class Simulator {
 public:
  explicit Simulator(Options options = {});
  ~Simulator();
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  // Binds every site to a free port and starts serving; returns once all accept connections.
  // False (with a reason in error()) when a port or the certificate could not be set up.
  bool start();
  // Stops every site; replies held by a "slow" fault end at once. Safe to call twice.
  void stop();
  const std::string& error() const;
  const Options& options() const;

  // "http://127.0.0.1:PORT" or "https://..." for a site; url() appends a path.
  std::string baseURL(Site site) const;
  std::string url(Site site, std::string_view path) const;
  // The client settings that point at this simulator ("login.pageURL", "payment.configURL", ...,
  // "tls.caFile" is not among them: the caller knows its CA).
  std::vector<std::pair<std::string, std::string>> settings() const;
  // The same as gameshell arguments: "--set", "KEY=VALUE", ...
  std::vector<std::string> setArguments() const;

  // The login result URL the login page navigates to after a sign-in with the given mod value.
  std::string loginResultURL(std::string_view mod = "callbackLogin") const;
  // The recharge page's markers, as the page links them.
  std::string backMarkerURL() const;
  std::string alipayMarkerURL(std::string_view orderText) const;
  std::string wechatMarkerURL(std::string_view payloadJson) const;

  // Fault switches (see faults()); unknown names are refused with false.
  static const std::vector<FaultInfo>& faults();
  bool setFault(std::string_view name, bool on = true);
  void clearFaults();
  bool fault(std::string_view name) const;

  // Requests received so far, in arrival order; safe from any thread.
  std::vector<RecordedRequest> requests() const;
  std::vector<RecordedRequest> requests(Site site, std::string_view path) const;
  void clearRequests();
  // The reports the site's page posted so far, in arrival order (bodies that are not a report
  // object are left out).
  std::vector<PageReport> pageReports(Site site) const;
  // Waits until a request for the path on the site has arrived (one that arrived before counts).
  std::optional<RecordedRequest> waitForRequest(
      Site site, std::string_view path,
      std::chrono::milliseconds timeout = std::chrono::seconds(30)) const;
  // Waits until `count` such requests have arrived; returns those there are at the time-out.
  std::vector<RecordedRequest> waitForRequests(
      Site site, std::string_view path, size_t count,
      std::chrono::milliseconds timeout = std::chrono::seconds(30)) const;

  class Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace sim
