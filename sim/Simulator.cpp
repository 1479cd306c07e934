// The simulator's sites, their lifecycle, the request record and the fault switches.
#include "sim/Simulator.h"

#include <rapidjson/document.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <fstream>
#include <thread>

#include "sim/Services.h"
#include "sim/Text.h"

namespace sim {

// Runs one HTTP or HTTPS server per site, each on a port the system picks and in a thread of its
// own. start() binds the sites, installs their handlers and then begins listening, so the
// addresses are known before a page is served. A request is first recorded in memory, and in a
// file if one is set, and then answered by its handler, which asks for the current faults. Handler
// threads and callers share the record, the faults and the autoplay position under one mutex; two
// condition variables wake those waiting for a request or for the stop. stop() releases held
// handlers before it joins the threads.
std::string_view siteName(Site site) {
  switch (site) {
    case Site::LoginPage:
      return "login-page";
    case Site::Login:
      return "login";
    case Site::Tolva:
      return "tolva";
    case Site::Payment:
      return "payment";
    case Site::PaymentSandbox:
      return "payment-sandbox";
    case Site::Recharge:
      return "recharge";
    case Site::AlipayCallback:
      return "alipay-callback";
  }
  // Reached only by a value outside the enum. Without a default case, compilers can warn when a
  // new site lacks its name.
  return "?";
}

// The list of names setFault accepts. Handlers ask for a fault by the same literal text, and
// fault() answers false for an unknown name, so a new fault needs an entry here as well as its
// check in a handler.
const std::vector<FaultInfo>& Simulator::faults() {
  static const std::vector<FaultInfo> kFaults = {
      {"quick-login-slow", "the companion login holds its reply for the slow delay"},
      {"quick-login-500", "the companion login answers 500 with a plain-text error"},
      {"quick-login-html", "the companion login answers an HTML error page"},
      {"quick-login-empty", "the companion login answers 200 with an empty body"},
      {"quick-login-split",
       "the reply's JSON comes in several character-data pieces (CDATA sections and entity "
       "references)"},
      {"quick-login-entity", "the reply declares nested entities and uses them (billion laughs)"},
      {"tolva-slow", "every Tolvalink request holds its reply for the slow delay"},
      {"tolva-500", "every Tolvalink request answers 500 with an HTML page"},
      {"tolva-empty", "every Tolvalink request answers 200 with an empty body"},
      {"tolva-spaces", "reply members are separated by \", \" instead of \",\""},
      {"tolva-trailing-newline", "every Tolvalink reply ends with a line break"},
      {"tolva-empty-token", "the code exchange and the refresh give an empty access_token"},
      {"tolva-check-fails", "the token check answers result 0"},
      {"tolva-refresh-fails", "the token refresh answers result 0"},
      {"payment-html", "the first configuration request gets a page embedding the address"},
      {"payment-loop", "every configuration request gets a page embedding the address again"},
      {"payment-400", "the configuration service answers 400"},
      {"payment-500-json", "the configuration service answers 500 with the JSON object"},
      {"payment-pieces", "the JSON reply is sent chunked in two pieces, flushed apart"},
      {"payment-slow", "the configuration service holds its reply for the slow delay"},
      {"payment-empty", "the configuration service answers 200 with an empty body"},
  };
  return kFaults;
}

// Looks in the query first and in the body only when that gives an empty value. So "a=" in the
// query and "a=5" in the body give "5". An empty result does not tell a missing parameter from an
// empty one.
std::string RecordedRequest::param(const std::string& name) const {
  std::string v = formValue(query, name);
  if (v.empty()) {
    // A body without a Content-Type is read as a form too; one of another type, such as JSON, is
    // not searched.
    auto type = header("Content-Type");
    if (!type || type->find("application/x-www-form-urlencoded") == 0) v = formValue(body, name);
  }
  return v;
}

// Header names are compared without regard to case, as HTTP requires; the first match wins.
std::optional<std::string> RecordedRequest::header(const std::string& name) const {
  for (auto& [k, v] : headers) {
    if (k.size() == name.size() && std::equal(k.begin(), k.end(), name.begin(), [](char a, char b) {
          // The cast matters because tolower is undefined for negative values other than EOF, and
          // char may be signed.
          return std::tolower((unsigned char)a) == std::tolower((unsigned char)b);
        }))
      return v;
  }
  return std::nullopt;
}

// Reads the fields strictly in order, with nothing before, between or after them. For example
// "resultStatus={9000};memo={};result={ok}" gives "9000", an empty memo and "ok"; a missing field
// rejects the whole text.
std::optional<AlipayPostBack> decodeAlipayPostBack(std::string_view body) {
  constexpr std::string_view kPrefix = "resultCode=";
  if (body.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
  auto text = base64Decode(body.substr(kPrefix.size()));
  if (!text) return std::nullopt;
  // resultStatus={S};memo={M};result={R}
  auto take = [&](std::string_view name, size_t& pos, bool last) -> std::optional<std::string> {
    std::string open = std::string(name) + "={";
    if (text->compare(pos, open.size(), open) != 0) return std::nullopt;
    pos += open.size();
    // The first two values end at the next "};", but the last one runs to the final character of
    // the text, so the result may itself contain "};".
    size_t end = last ? text->size() - 1 : text->find("};", pos);
    // For a text that stops right after "result={", end lies one before pos; this check rejects it
    // before substr would be given a wrapped length.
    if (end == std::string::npos || end < pos || (*text)[end] != '}') return std::nullopt;
    std::string v = text->substr(pos, end - pos);
    // Skips "};" after a middle field, or the lone "}" after the last, so that pos stands at the
    // next name or at the end of the text.
    pos = end + (last ? 1 : 2);
    return v;
  };
  size_t pos = 0;
  auto status = take("resultStatus", pos, false);
  if (!status) return std::nullopt;
  auto memo = take("memo", pos, false);
  if (!memo) return std::nullopt;
  auto result = take("result", pos, true);
  if (!result || pos != text->size()) return std::nullopt;
  return AlipayPostBack{*status, *memo, *result};
}

namespace detail {

// Handlers on different server threads share the tokens, so the set has its own lock, apart from
// the simulator's mutex.
void TolvaTokens::add(const std::string& token) {
  std::lock_guard lock(mutex_);
  tokens_.insert(token);
}

bool TolvaTokens::valid(const std::string& token) const {
  std::lock_guard lock(mutex_);
  return tokens_.count(token) > 0;
}

// The wrapper holds copies of the recorder and the handler because it outlives this call.
// Recording comes first, so a request whose reply is being held back can already be seen by a
// waiting caller. A method other than these four registers nothing.
void route(httplib::Server& server, const char* method, const std::string& pattern, Site site,
           const Recorder& record, httplib::Server::Handler handler) {
  auto wrapped = [site, record, handler](const httplib::Request& req, httplib::Response& res) {
    record(site, req);
    handler(req, res);
  };
  std::string m = method;
  if (m == "GET")
    server.Get(pattern, wrapped);
  else if (m == "POST")
    server.Post(pattern, wrapped);
  else if (m == "PUT")
    server.Put(pattern, wrapped);
  else if (m == "DELETE")
    server.Delete(pattern, wrapped);
}

void installReport(httplib::Server& server, const char* path, Site site, const Recorder& record) {
  route(server, "POST", path, site, record,
        [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
}

// Takes four bits at a time from the top: 0xFF8000 gives the digits 15, 15, 8, 0, 0, 0 and so
// "#FF8000". Leading zeros are kept, and bits above the lowest 24 are ignored.
std::string cssColour(unsigned rgb) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out = "#";
  for (int shift = 20; shift >= 0; shift -= 4) out += kHex[(rgb >> shift) & 15];
  return out;
}

}  // namespace detail

class Simulator::Impl : public detail::ServiceContext {
 public:
  // The configured access token counts as issued from the start, so a client can use it without a
  // code exchange.
  explicit Impl(Options o) : options_(std::move(o)) { tolvaTokens_.add(options_.tolvaAccessToken); }
  // The threads must be joined before the members they use go away; destroying a joinable
  // std::thread would end the program.
  ~Impl() override { stop(); }

  bool start();
  void stop();

  const Options& options() const override { return options_; }
  // Read afresh by handlers, so a switch takes effect while the sites are running.
  bool fault(std::string_view name) const override {
    std::lock_guard lock(mutex_);
    return faults_.count(std::string(name)) > 0;
  }
  void slowReply() override { waitUnlessStopped(options_.slowDelay); }
  bool pieceGap() override { return waitUnlessStopped(options_.pieceGap); }
  // The port is known only once start() has bound the site; before that the address ends in ":0".
  // loginHost replaces the host for the Login site alone, so the login page and the login service
  // can have different host names.
  std::string baseURL(Site site) const override {
    auto it = ports_.find(site);
    std::string scheme = tls() ? "https://" : "http://";
    const std::string& host =
        site == Site::Login && !options_.loginHost.empty() ? options_.loginHost : options_.host;
    return scheme + host + ":" + std::to_string(it == ports_.end() ? 0 : it->second);
  }
  // The first number is 1. The counter is atomic because handlers on several threads draw from it
  // without the mutex.
  int nextSerial() override { return ++serial_; }
  // Steps are used strictly in order. With alipay, callbackgame configured, the first recharge
  // page gets "alipay", the second "callbackgame" and later ones an empty text. A step of another
  // kind of page stays in place and holds back those behind it.
  std::string takeAutoplay(std::initializer_list<std::string_view> kinds) override {
    std::lock_guard lock(mutex_);
    if (autoplayNext_ >= options_.autoplay.size()) return "";
    const std::string& step = options_.autoplay[autoplayNext_];
    if (std::find(kinds.begin(), kinds.end(), step) == kinds.end()) return "";
    ++autoplayNext_;
    return step;
  }

  // Both files are needed; with just one of them set the sites speak plain HTTP.
  bool tls() const { return !options_.certFile.empty() && !options_.keyFile.empty(); }
  // True when the whole time passed, false once stopping_ is set, at once if it already is. The
  // wait releases the mutex, so a held reply does not block other requests.
  bool waitUnlessStopped(std::chrono::milliseconds d) {
    std::unique_lock lock(mutex_);
    return !stopCv_.wait_for(lock, d, [this] { return stopping_; });
  }
  void record(Site site, const httplib::Request& req);

  Options options_;
  std::string error_;
  // Filled while start() binds and kept after stop(); a new start overwrites the ports.
  std::map<Site, int> ports_;
  // Not empty means started: start() returns at once then, and stop() empties it again.
  std::vector<std::unique_ptr<httplib::Server>> servers_;
  std::vector<std::thread> threads_;
  detail::TolvaTokens tolvaTokens_;
  std::atomic<int> serial_{0};

  // Guards the state that handler threads and callers share: stopping_, the faults, the autoplay
  // position, the requests and the writes to the record file.
  mutable std::mutex mutex_;
  mutable std::condition_variable recordCv_;
  std::condition_variable stopCv_;
  bool stopping_ = false;
  std::set<std::string> faults_;
  // Index of the next unused step. A stop and new start do not set it back.
  size_t autoplayNext_ = 0;
  std::vector<RecordedRequest> requests_;
  std::ofstream recordOut_;
};

// Called from the server threads through route(). The copy is made before locking to keep the
// locked part short.
void Simulator::Impl::record(Site site, const httplib::Request& req) {
  RecordedRequest r;
  r.site = site;
  r.method = req.method;
  r.path = req.path;
  // The query is cut from the raw target so that it keeps its percent-encoding:
  // "/pay/index.aspx?price=6" gives "price=6". req.path holds no query.
  size_t q = req.target.find('?');
  if (q != std::string::npos) r.query = req.target.substr(q + 1);
  for (auto& [k, v] : req.headers) r.headers.emplace(k, v);
  r.body = req.body;

  // One lock covers the file and the list, so lines do not mix and both have the same order.
  std::lock_guard lock(mutex_);
  if (recordOut_.is_open()) {
    rapidjson::StringBuffer buf;
    rapidjson::Writer<rapidjson::StringBuffer> w(buf);
    // Bodies and headers may hold any bytes; they are made valid UTF-8 for the file, while the
    // list keeps them unchanged.
    auto str = [&](const std::string& s) {
      std::string v = toValidUtf8(s);
      w.String(v.data(), rapidjson::SizeType(v.size()));
    };
    w.StartObject();
    w.Key("site");
    str(std::string(siteName(site)));
    w.Key("method");
    str(r.method);
    w.Key("path");
    str(r.path);
    w.Key("query");
    str(r.query);
    w.Key("headers");
    w.StartObject();
    for (auto& [k, v] : r.headers) {
      w.Key(k.c_str());
      str(v);
    }
    w.EndObject();
    w.Key("body");
    str(r.body);
    w.EndObject();
    // The writer escapes line breaks inside values, so a request takes exactly one line. Flushing
    // lets another process read it at once.
    recordOut_ << buf.GetString() << '\n';
    recordOut_.flush();
  }
  // Moved only now, because the file output above still reads r.
  requests_.push_back(std::move(r));
  recordCv_.notify_all();
}

// Does nothing when already started. On failure it sets error_ and leaves no server behind, so it
// can be called again.
bool Simulator::Impl::start() {
  if (!servers_.empty()) return true;
  // Checked before anything is opened, since an unknown step would match no page and block the
  // steps after it.
  for (const std::string& step : options_.autoplay) {
    if (std::find(std::begin(kAutoplaySteps), std::end(kAutoplaySteps), step) ==
        std::end(kAutoplaySteps)) {
      error_ = "unknown autoplay step \"" + step + "\"";
      return false;
    }
  }
  // Appends, so earlier runs are kept. The file stays open across a stop and is not opened again.
  if (!options_.recordFile.empty() && !recordOut_.is_open()) {
    recordOut_.open(options_.recordFile, std::ios::app);
    if (!recordOut_) {
      error_ = "cannot open the record file " + options_.recordFile.string();
      return false;
    }
  }
  {
    // After an earlier stop() the flag is still set, and held replies would end immediately.
    std::lock_guard lock(mutex_);
    stopping_ = false;
  }
  // Plain pointers for the installers; servers_ owns the servers, and they do not move when the
  // vector grows.
  std::map<Site, httplib::Server*> bySite;
  for (Site site : kAllSites) {
    std::unique_ptr<httplib::Server> server;
    if (tls())
      server =
          std::make_unique<httplib::SSLServer>(options_.certFile.c_str(), options_.keyFile.c_str());
    else
      server = std::make_unique<httplib::Server>();
    // With TLS this fails when the certificate or key cannot be loaded. No thread runs yet, so
    // clearing the list is enough to undo the work.
    if (!server->is_valid()) {
      error_ = "cannot use the certificate " + options_.certFile.string() + " and key " +
               options_.keyFile.string();
      servers_.clear();
      return false;
    }
    // Idle keep-alive connections hold a worker; a short wait keeps stop() quick.
    server->set_keep_alive_timeout(1);
    // Binding is separate from listening: after this loop each site has its port, and a page can
    // name the address of any other site from its first reply.
    int port = server->bind_to_any_port(options_.host);
    if (port <= 0) {
      error_ = "cannot bind to " + options_.host;
      servers_.clear();
      return false;
    }
    ports_[site] = port;
    bySite[site] = server.get();
    servers_.push_back(std::move(server));
  }

  auto recorder = [this](Site site, const httplib::Request& req) { record(site, req); };
  detail::installLoginPages(*bySite[Site::LoginPage], *bySite[Site::Login], *this, recorder);
  detail::installQuickLogin(*bySite[Site::Login], *this, recorder);
  detail::installTolva(*bySite[Site::Tolva], *this, tolvaTokens_, recorder);
  detail::installPayment(*bySite[Site::Payment], Site::Payment, *this, recorder);
  detail::installPayment(*bySite[Site::PaymentSandbox], Site::PaymentSandbox, *this, recorder);
  detail::installRecharge(*bySite[Site::Recharge], *bySite[Site::AlipayCallback], *this, recorder);
  // Whatever else arrives is recorded too, and answered 404.
  for (Site site : kAllSites) {
    for (const char* method : {"GET", "POST", "PUT", "DELETE"}) {
      detail::route(*bySite[site], method, "(.*)", site, recorder,
                    [](const httplib::Request&, httplib::Response& res) {
                      res.status = 404;
                      res.set_content("not found\n", "text/plain");
                    });
    }
  }

  // listen_after_bind blocks until the server is stopped, hence a thread for each site. The
  // pointer is copied because the loop variable is gone by the time the thread runs.
  for (auto& server : servers_) {
    httplib::Server* s = server.get();
    threads_.emplace_back([s] { s->listen_after_bind(); });
  }
  // The loops must run before a stop can end them; wait (generously) until each does.
  for (auto& server : servers_) {
    // 30000 waits of at least 1 ms allow about half a minute per site; normally the loop ends
    // after a few.
    for (int i = 0; i < 30000 && !server->is_running(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!server->is_running()) {
      error_ = "a site did not start";
      stop();
      return false;
    }
  }
  return true;
}

// Safe to repeat: once the lists are empty the loops have nothing to do. Faults and recorded
// requests remain, so they can still be read afterwards.
void Simulator::Impl::stop() {
  {
    // Set under the mutex so that a handler between testing the flag and falling asleep cannot
    // miss the notification. This comes before the joins, which would otherwise last until the
    // held replies had run their full delay.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stopCv_.notify_all();
  for (auto& server : servers_) {
    // A loop that has not started yet would miss the stop; wait for it first.
    for (int i = 0; i < 30000 && !server->is_running(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    server->stop();
  }
  // The threads use plain pointers to the servers, so the servers may be destroyed only after the
  // joins.
  for (auto& t : threads_)
    if (t.joinable()) t.join();
  threads_.clear();
  servers_.clear();
}

Simulator::Simulator(Options options) : impl_(std::make_unique<Impl>(std::move(options))) {}
Simulator::~Simulator() {
  stop();
}
bool Simulator::start() {
  return impl_->start();
}
void Simulator::stop() {
  impl_->stop();
}
const std::string& Simulator::error() const {
  return impl_->error_;
}
const Options& Simulator::options() const {
  return impl_->options_;
}
std::string Simulator::baseURL(Site site) const {
  return impl_->baseURL(site);
}
// The path needs its own leading slash, as the base address ends with the port.
std::string Simulator::url(Site site, std::string_view path) const {
  return baseURL(site) + std::string(path);
}

// The addresses carry the ports in use, so this is meaningful only after start(), and must be read
// again after a restart.
std::vector<std::pair<std::string, std::string>> Simulator::settings() const {
  return {
      {"login.pageURL", url(Site::LoginPage, "/sdk2/index.html")},
      {"login.resultURL", url(Site::Login, "/oauth/loginSDK.aspx")},
      {"login.quickLoginURL", url(Site::Login, "/oauth/OAuthToken.asmx/TelUserLogin")},
      {"login.quickLoginAppKey", impl_->options_.quickLoginAppKey},
      {"tolva.apiBase", url(Site::Tolva, "/")},
      {"tolva.downloadURL", url(Site::Tolva, "/d/")},
      {"payment.configURL", url(Site::Payment, "/sdk/paysdk_callback.aspx")},
      {"payment.sandboxConfigURL", url(Site::PaymentSandbox, "/sdk/paysdk_callback.aspx")},
      {"payment.markerHost", impl_->options_.markerHost},
  };
}

// Gives two arguments per setting, such as "--set" and "payment.markerHost=game.test". Nothing is
// quoted for a shell.
std::vector<std::string> Simulator::setArguments() const {
  std::vector<std::string> args;
  for (auto& [k, v] : settings()) {
    args.push_back("--set");
    args.push_back(k + "=" + v);
  }
  return args;
}

std::string Simulator::loginResultURL(std::string_view mod) const {
  return detail::loginResultURL(*impl_, mod);
}

std::string Simulator::backMarkerURL() const {
  return "vm://" + impl_->options_.markerHost + "/?mod=callbackgame";
}
// Uses the same function as the recharge page, so an equal order text gives exactly the marker the
// page raises.
std::string Simulator::alipayMarkerURL(std::string_view orderText) const {
  return detail::markerURL(impl_->options_.markerHost, "alipay", orderText);
}
std::string Simulator::wechatMarkerURL(std::string_view payloadJson) const {
  return detail::markerURL(impl_->options_.markerHost, "xqtweixin", payloadJson);
}

// Returns false and changes nothing for a name not in faults(), which catches misspellings.
// Switching a fault on twice is the same as once.
bool Simulator::setFault(std::string_view name, bool on) {
  const auto& all = faults();
  if (std::none_of(all.begin(), all.end(), [&](const FaultInfo& f) { return f.name == name; }))
    return false;
  std::lock_guard lock(impl_->mutex_);
  if (on)
    impl_->faults_.insert(std::string(name));
  else
    impl_->faults_.erase(std::string(name));
  return true;
}

void Simulator::clearFaults() {
  std::lock_guard lock(impl_->mutex_);
  impl_->faults_.clear();
}

bool Simulator::fault(std::string_view name) const {
  return impl_->fault(name);
}

// Returns a copy, since handlers may add to the list as soon as the lock is released.
std::vector<RecordedRequest> Simulator::requests() const {
  std::lock_guard lock(impl_->mutex_);
  return impl_->requests_;
}

// The path must match exactly and without a query; the method is not compared.
std::vector<RecordedRequest> Simulator::requests(Site site, std::string_view path) const {
  std::lock_guard lock(impl_->mutex_);
  std::vector<RecordedRequest> out;
  for (auto& r : impl_->requests_)
    if (r.site == site && r.path == path) out.push_back(r);
  return out;
}

// Empties the list in memory; lines already in the record file stay.
void Simulator::clearRequests() {
  std::lock_guard lock(impl_->mutex_);
  impl_->requests_.clear();
}

std::vector<PageReport> Simulator::pageReports(Site site) const {
  const char* path = site == Site::LoginPage  ? "/sdk2/report"
                     : site == Site::Recharge ? "/pay/report"
                                              : nullptr;
  std::vector<PageReport> out;
  if (!path) return out;
  for (const RecordedRequest& r : requests(site, path)) {
    if (r.method != "POST") continue;
    rapidjson::Document d;
    // The stream ends at a NUL byte: a body that goes on after one is not one report.
    rapidjson::MemoryStream body(r.body.data(), r.body.size());
    d.ParseStream(body);
    if (d.HasParseError() || body.Tell() != r.body.size() || !d.IsObject() ||
        !d.HasMember("method") || !d["method"].IsString())
      continue;
    PageReport report;
    report.method = d["method"].GetString();
    if (d.HasMember("type") && d["type"].IsString()) report.type = d["type"].GetString();
    if (d.HasMember("value")) {
      rapidjson::StringBuffer buf;
      rapidjson::Writer<rapidjson::StringBuffer> w(buf);
      d["value"].Accept(w);
      report.valueJson = buf.GetString();
    }
    out.push_back(std::move(report));
  }
  return out;
}

// Gives the earliest match, which may have arrived before the call; clear the record first to wait
// for a new one.
std::optional<RecordedRequest> Simulator::waitForRequest(Site site, std::string_view path,
                                                         std::chrono::milliseconds timeout) const {
  auto found = waitForRequests(site, path, 1, timeout);
  if (found.empty()) return std::nullopt;
  return found.front();
}

// Counts matches already recorded as well as new ones. When the time runs out it returns what
// there is, so the caller must check the size.
std::vector<RecordedRequest> Simulator::waitForRequests(Site site, std::string_view path,
                                                        size_t count,
                                                        std::chrono::milliseconds timeout) const {
  std::unique_lock lock(impl_->mutex_);
  std::vector<RecordedRequest> found;
  // The list is rebuilt at each wake-up, which avoids duplicates and allows for clearRequests() in
  // between. The test runs before the first wait and again at the timeout, so found is up to date
  // in either case.
  impl_->recordCv_.wait_for(lock, timeout, [&] {
    found.clear();
    for (auto& r : impl_->requests_)
      if (r.site == site && r.path == path) found.push_back(r);
    return found.size() >= count;
  });
  return found;
}

}  // namespace sim
