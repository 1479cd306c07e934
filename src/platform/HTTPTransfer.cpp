// One thread drives every transfer through a libcurl multi handle, so abandoning them all is one
// wake-up and one join, and no transfer outlives the objects it reports to. libcurl never follows
// a redirect itself: each hop is a transfer of its own, so every hop gets its own cookies, its
// own scheme check and the rest of the total time-out.
#include "platform/HTTPTransfer.h"

#include <curl/curl.h>
#include <strings.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/NSHTTPCookieStorage.h"
#include "platform/RunLoop.h"
#include "platform/Settings.h"
#include "platform/Trace.h"
#include "platform/URLParts.h"

namespace platform {

using Handlers = HTTPTransfer::Handlers;
using Headers = std::vector<std::pair<std::string, std::string>>;

// One transfer over all its hops, shared by the caller's HTTPTransfer and the engine. The caller's
// side touches only the cancelled flag once the state is submitted; everything else then belongs
// to the transfer thread.
struct HTTPTransfer::State {
  NSURLRequest request;  // the current hop's
  // Settled once in start(). When false, a redirect reply is delivered like any other response.
  bool follow = false;
  Handlers handlers;
  // Fixed for the whole transfer; startHop() gives each hop only what is left of it.
  double deadline = 0;         // steady-clock seconds
  double connectTimeout = 15;  // seconds
  int redirects = 0;
  std::atomic<bool> cancelled{false};

  // The current hop (transfer thread only).
  CURL* easy = nullptr;
  // libcurl keeps a pointer to this list and does not copy it, so it must live as long as the easy
  // handle.
  curl_slist* headerList = nullptr;
  long status = 0;
  Headers headers;
  bool headersDone = false;
  bool redirecting = false;  // this hop's reply is a redirect that will be followed
  // Lets deliverResponse() be called from several places and still report once for each hop.
  bool responseSent = false;
  size_t bodyBytes = 0;
  // Remembers why onBody() stopped, since libcurl itself would report only a write error.
  bool tooLarge = false;
};

namespace {

using State = HTTPTransfer::State;

// The length is given explicitly because the set contains a zero byte, which would otherwise end
// the literal. A line break in a value would start a new header line in the request.
bool hasControl(const std::string& s) {
  return s.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

// The characters HTTP allows in a method or header name. A space or a colon fails, and so does an
// empty name.
bool isToken(const std::string& s) {
  if (s.empty()) return false;
  return std::all_of(s.begin(), s.end(), [](unsigned char c) {
    return std::isalnum(c) ||
           std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
  });
}

std::string trim(std::string_view s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(" \t\r\n");
  return std::string(s.substr(b, e - b + 1));
}

// Other 3xx codes, such as 304, are ordinary replies and reach the response handler.
bool isRedirectStatus(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Codes not listed become NSURLErrorUnknown. hopDone() handles an oversized body before it comes
// here; CURLE_FILESIZE_EXCEEDED covers the case where libcurl itself enforces the limit.
NSError errorForCode(CURLcode code) {
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      return NSError::urlError(NSURLErrorTimedOut);
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return NSError::urlError(NSURLErrorCannotFindHost);
    case CURLE_COULDNT_CONNECT:
      return NSError::urlError(NSURLErrorCannotConnectToHost);
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
      return NSError::urlError(NSURLErrorUnsupportedURL);
    case CURLE_PEER_FAILED_VERIFICATION:
      return NSError::urlError(NSURLErrorServerCertificateUntrusted);
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CACERT_BADFILE:
      return NSError::urlError(NSURLErrorSecureConnectionFailed);
    case CURLE_FILESIZE_EXCEEDED:
      return NSError::urlError(NSURLErrorDataLengthExceedsMaximum);
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
      return NSError::urlError(NSURLErrorNetworkConnectionLost);
    default:
      return NSError::urlError(NSURLErrorUnknown);
  }
}

// ok tells only whether the file could be opened; an empty file gives true and an empty string.
std::string readAll(const std::string& path, bool* ok) {
  std::ifstream f(path, std::ios::binary);
  *ok = static_cast<bool>(f);
  std::ostringstream ss;
  if (f) ss << f.rdbuf();
  return ss.str();
}

// The system's CA bundle followed by "tls.caFile", read once for each file name.
class CABundle {
 public:
  // Empty optional: no extra bundle is set. `ok` false: it is set but cannot be read.
  std::optional<std::string> pem(CURL* easy, bool* ok) {
    *ok = true;
    auto file = Settings::shared().find("tls.caFile");
    if (!file || file->empty()) return std::nullopt;
    std::lock_guard<std::mutex> lock(mutex_);
    // path_ starts empty and an empty setting has already returned, so the first call always
    // reads. A failed read is remembered as well: the files are read again only when the setting
    // names another path.
    if (*file != path_) {
      path_ = *file;
      bool extraOk = false;
      std::string extra = readAll(*file, &extraOk);
      // An empty file counts as unreadable, so a truncated bundle is not mistaken for a usable
      // one.
      valid_ = extraOk && !extra.empty();
      char* sys = nullptr;
      std::string system;
      // Asks libcurl where its default bundle lies. The blob set in startHop() replaces that
      // bundle, so the system's certificates have to be part of it.
      if (curl_easy_getinfo(easy, CURLINFO_CAINFO, &sys) == CURLE_OK && sys) {
        bool sysOk = false;
        system = readAll(sys, &sysOk);
      }
      // The line break keeps the last line of a system bundle without a final newline apart from
      // the first line of the extra one.
      pem_ = system + "\n" + extra;
    }
    *ok = valid_;
    return pem_;
  }

 private:
  std::mutex mutex_;
  std::string path_;
  std::string pem_;
  bool valid_ = false;
};

CABundle& caBundle() {
  static CABundle b;
  return b;
}

// Called at the end of the headers, before body data and at the end of the hop; the first call
// wins. The flag is set even when nobody is told, so a cancelled transfer does not try again.
void deliverResponse(State& s) {
  if (s.responseSent) return;
  s.responseSent = true;
  if (s.cancelled || !s.handlers.response) return;
  NSHTTPURLResponse r;
  // The current hop's URL, so after redirects the caller sees the final address.
  r.URL = s.request.url;
  r.statusCode = s.status;
  r.headers = s.headers;
  s.handlers.response(r);
}

size_t onHeader(char* data, size_t size, size_t n, void* user) {
  auto& s = *static_cast<State*>(user);
  size_t len = size * n;
  std::string_view line(data, len);
  if (line.starts_with("HTTP/")) {
    s.headers.clear();
    s.headersDone = false;
    size_t sp = line.find(' ');
    s.status =
        sp == std::string_view::npos ? 0 : std::atol(std::string(line.substr(sp + 1, 3)).c_str());
    return len;
  }
  if (s.headersDone) return len;  // trailers
  if (trim(line).empty()) {
    if (s.status >= 100 && s.status < 200) return len;  // an interim reply; the real one follows
    s.headersDone = true;
    if (s.request.HTTPShouldHandleCookies) {
      for (const auto& [name, value] : s.headers) {
        if (strcasecmp(name.c_str(), "Set-Cookie") == 0)
          NSHTTPCookieStorage::sharedHTTPCookieStorage().setCookieFromHeader(s.request.url, value);
      }
    }
    bool hasLocation = std::any_of(s.headers.begin(), s.headers.end(), [](const auto& h) {
      return strcasecmp(h.first.c_str(), "Location") == 0;
    });
    s.redirecting = s.follow && isRedirectStatus(s.status) && hasLocation;
    if (!s.redirecting) deliverResponse(s);
    return len;
  }
  if ((line[0] == ' ' || line[0] == '\t') && !s.headers.empty()) {
    s.headers.back().second += " " + trim(line);  // a folded continuation line
    return len;
  }
  size_t colon = line.find(':');
  if (colon != std::string_view::npos) {
    s.headers.emplace_back(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
  }
  return len;
}

size_t onBody(char* data, size_t size, size_t n, void* user) {
  auto& s = *static_cast<State*>(user);
  size_t len = size * n;
  // Checked before the bytes are counted or passed on, so the caller never receives more than the
  // limit in one hop. This also catches replies that announce no length, which
  // CURLOPT_MAXFILESIZE_LARGE cannot judge beforehand.
  if (s.bodyBytes + len > HTTPTransfer::kMaxBodyBytes) {
    s.tooLarge = true;
    return 0;  // aborts the transfer
  }
  s.bodyBytes += len;
  // The body of a followed redirect is read and dropped, but still counts towards the limit.
  if (s.redirecting) return len;
  deliverResponse(s);
  // The view points into libcurl's buffer and is valid only during this call; a handler that keeps
  // the data must copy it.
  if (!s.cancelled && s.handlers.data) s.handlers.data(std::string_view(data, len));
  return len;
}

void curlGlobalInit() {
  // A static initialiser runs exactly once even when several threads arrive together, which serves
  // both callers, httpGlobalInit() and the engine.
  static const CURLcode rc = curl_global_init(CURL_GLOBAL_DEFAULT);
  (void)rc;
}

// Abandoning before the engine exists (a run that never loaded anything, on its way out) is only
// remembered: making the engine then would initialise libcurl and TLS just to stop nothing.
std::mutex gEngineMutex;
// Both flags are guarded by gEngineMutex. Once this one is true, the engine's own abandoned_ is
// what counts.
bool gEngineMade = false;
bool gAbandonPending = false;

class Engine {
 public:
  static Engine& shared() {
    static Engine e;
    return e;
  }

  Engine() {
    // Everything the transfer thread touches is made first, so it is destroyed after us.
    curlGlobalInit();
    RunLoop::main();
    NSHTTPCookieStorage::sharedHTTPCookieStorage();
    Settings::shared();
    caBundle();
    multi_ = curl_multi_init();
    std::lock_guard<std::mutex> lock(gEngineMutex);
    abandoned_ = gAbandonPending;
    gEngineMade = true;
  }

  ~Engine() {
    // The thread must have ended before the multi handle it uses is cleaned up.
    abandonAll();
    curl_multi_cleanup(multi_);
  }

  bool abandoned() {
    std::lock_guard<std::mutex> lock(mutex_);
    return abandoned_;
  }

  // False when loads are abandoned or libcurl gave no multi handle; the handlers are then
  // untouched and the caller must report the failure.
  bool submit(std::shared_ptr<State> s) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (abandoned_ || !multi_) return false;
      incoming_.push_back(std::move(s));
      // The thread starts with the first transfer. After abandonAll() has moved thread_ out, this
      // test starts a new one.
      if (!thread_.joinable()) thread_ = std::thread([this] { loop(); });
    }
    // The loop may be waiting in curl_multi_poll() for up to a second; the wake-up makes it look
    // at the queue at once. It is the libcurl multi call meant for use from another thread.
    curl_multi_wakeup(multi_);
    return true;
  }

  void cancel(std::shared_ptr<State> s) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Without a thread nothing is running that would need to be stopped.
      if (!thread_.joinable()) return;
      cancels_.push_back(std::move(s));
    }
    curl_multi_wakeup(multi_);
  }

  void abandonAll() {
    std::thread worker;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      abandoned_ = true;
      // A handler may call this on the transfer thread, which cannot join itself. The loop then
      // sees abandoned_ on its next pass and stops.
      if (thread_.joinable() && thread_.get_id() == std::this_thread::get_id()) return;
      // Moving the thread out under the lock means that only one caller joins it. The join happens
      // after the lock is released because loop() needs the same mutex to notice the stop.
      worker = std::move(thread_);
    }
    if (!worker.joinable()) return;
    curl_multi_wakeup(multi_);
    worker.join();
  }

  void allowAgain() {
    std::lock_guard<std::mutex> lock(mutex_);
    abandoned_ = false;
  }

 private:
  void loop() {
    for (;;) {
      std::vector<std::shared_ptr<State>> incoming, cancels;
      bool stop;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        // The queues are emptied under the lock and worked on without it, so a handler may start
        // or cancel transfers without blocking on mutex_.
        incoming.swap(incoming_);
        cancels.swap(cancels_);
        stop = abandoned_;
      }
      if (stop) {
        // Running and still queued transfers both end through the abandoned handler, not through
        // done.
        for (auto& [easy, s] : running_) abandon(*s);
        for (auto& s : incoming) abandon(*s);
        running_.clear();
        return;
      }
      for (auto& s : incoming) {
        // A transfer cancelled while queued is never started; the loop below only drops its
        // handlers.
        if (!s->cancelled) startHop(s);
      }
      for (auto& s : cancels) {
        // easy is null when the transfer never started or has already ended, so there is nothing
        // left to stop.
        if (s->easy && running_.erase(s->easy)) endHop(*s);
        // Dropping the handlers here releases what they captured on the transfer thread, where no
        // callback can be using them.
        s->handlers = {};
      }
      int active = 0;
      curl_multi_perform(multi_, &active);
      int left = 0;
      while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        auto it = running_.find(msg->easy_handle);
        if (it == running_.end()) continue;
        // This copy keeps the state alive after the erase. hopDone() may enter it in running_
        // again under the next hop's handle.
        std::shared_ptr<State> s = it->second;
        running_.erase(it);
        // The result is passed by value because msg is no longer valid once hopDone() removes the
        // handle from the multi.
        hopDone(s, msg->data.result);
      }
      // Sleeps until a socket is ready, libcurl has a timer due or someone wakes it, at most one
      // second.
      curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
    }
  }

  void abandon(State& s) {
    endHop(s);
    Handlers h = std::move(s.handlers);
    s.handlers = {};
    if (h.abandoned) h.abandoned();
  }

  // Ends the current hop only; the request and the redirect count stay for the next one. It may be
  // called again at no cost, since both pointers are cleared. The handle leaves the multi before
  // it is cleaned up, as libcurl demands, and the header list goes last because the handle points
  // to it.
  void endHop(State& s) {
    if (s.easy) {
      curl_multi_remove_handle(multi_, s.easy);
      curl_easy_cleanup(s.easy);
      s.easy = nullptr;
    }
    curl_slist_free_all(s.headerList);
    s.headerList = nullptr;
  }

  void finish(State& s, const std::optional<NSError>& error) {
    endHop(s);
    // Moved out before the call, so done runs at most once and its captures are released when this
    // returns. A cancelled transfer ends without a word.
    Handlers h = std::move(s.handlers);
    s.handlers = {};
    if (!s.cancelled && h.done) h.done(error);
  }

  void startHop(const std::shared_ptr<State>& sp) {
    State& s = *sp;
    double remaining = s.deadline - steadySeconds();
    if (remaining <= 0) return finish(s, NSError::urlError(NSURLErrorTimedOut));
    if (!isHTTPURL(s.request.url)) return finish(s, NSError::urlError(NSURLErrorUnsupportedURL));
    s.status = 0;
    s.headers.clear();
    s.headersDone = s.redirecting = s.responseSent = s.tooLarge = false;
    s.bodyBytes = 0;
    s.easy = curl_easy_init();
    if (!s.easy) return finish(s, NSError::urlError(NSURLErrorUnknown));
    CURL* c = s.easy;
    const NSURLRequest& r = s.request;

    curl_easy_setopt(c, CURLOPT_URL, r.url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // No idle connections kept: servers see each transfer end, and nothing is left open at exit.
    curl_easy_setopt(c, CURLOPT_FORBID_REUSE, 1L);
#if CURL_AT_LEAST_VERSION(7, 87, 0)
    curl_easy_setopt(c, CURLOPT_QUICK_EXIT, 1L);  // abandoning never waits for a name lookup
#endif
    long totalMs = std::max(1L, static_cast<long>(remaining * 1000));
    long connectMs = std::max(1L, static_cast<long>(std::min(remaining, s.connectTimeout) * 1000));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, totalMs);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, connectMs);
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(HTTPTransfer::kMaxBodyBytes));
    curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");

    if (r.HTTPMethod == "GET" && !r.HTTPBody) {
      curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    } else if (r.HTTPMethod == "HEAD" && !r.HTTPBody) {
      curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    } else if (r.HTTPMethod == "POST" || r.HTTPBody) {
      const std::string body = r.HTTPBody.value_or("");
      curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
      curl_easy_setopt(c, CURLOPT_COPYPOSTFIELDS, body.c_str());
      if (r.HTTPMethod != "POST") curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, r.HTTPMethod.c_str());
    } else {
      curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, r.HTTPMethod.c_str());
    }

    auto add = [&](const std::string& line) {
      if (curl_slist* l = curl_slist_append(s.headerList, line.c_str())) s.headerList = l;
    };
    for (const auto& [name, value] : r.headers) add(name + ": " + value);
    if (!r.valueForHTTPHeaderField("User-Agent"))
      add("User-Agent: Mozilla/5.0 (iPhone; CPU iPhone OS like Mac OS X) gameshell");
    if (r.HTTPShouldHandleCookies && !r.valueForHTTPHeaderField("Cookie")) {
      if (auto cookie = NSHTTPCookieStorage::sharedHTTPCookieStorage().cookieHeaderForURL(r.url))
        add("Cookie: " + *cookie);
    }
    if (r.cachePolicy == NSURLRequestReloadIgnoringLocalAndRemoteCacheData) {
      if (!r.valueForHTTPHeaderField("Cache-Control")) add("Cache-Control: no-cache");
      if (!r.valueForHTTPHeaderField("Pragma")) add("Pragma: no-cache");
    }
    if (!r.valueForHTTPHeaderField("Expect")) add("Expect:");  // no 100-continue round trip
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, s.headerList);

    if (r.url.size() >= 6 && strncasecmp(r.url.c_str(), "https:", 6) == 0) {
      bool ok = true;
      auto pem = caBundle().pem(c, &ok);
      if (!ok) return finish(s, NSError::urlError(NSURLErrorSecureConnectionFailed));
      if (pem) {
        curl_blob blob{pem->data(), pem->size(), CURL_BLOB_COPY};
        curl_easy_setopt(c, CURLOPT_CAINFO_BLOB, &blob);
      }
    }

    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &s);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &s);
    if (curl_multi_add_handle(multi_, c) != CURLM_OK)
      return finish(s, NSError::urlError(NSURLErrorUnknown));
    running_[c] = sp;
  }

  void hopDone(const std::shared_ptr<State>& sp, CURLcode code) {
    State& s = *sp;
    // Tested first because the abort in onBody() also makes code an error, which errorForCode()
    // would turn into NSURLErrorUnknown.
    if (s.tooLarge) return finish(s, NSError::urlError(NSURLErrorDataLengthExceedsMaximum));
    if (code != CURLE_OK) return finish(s, errorForCode(code));
    if (!s.redirecting) {
      // Does nothing when the header or body callback has already delivered the response.
      deliverResponse(s);
      return finish(s, std::nullopt);
    }
    std::string location;
    for (const auto& [name, value] : s.headers) {
      if (strcasecmp(name.c_str(), "Location") == 0) {
        // The first Location counts. It is copied because startHop() clears the headers.
        location = value;
        break;
      }
    }
    endHop(s);
    // Counts before comparing, so exactly kMaxRedirects redirects are followed and the next one
    // fails.
    if (++s.redirects > HTTPTransfer::kMaxRedirects)
      return finish(s, NSError::urlError(NSURLErrorHTTPTooManyRedirects));
    // Resolved against the hop that sent it, not against the first URL.
    auto next = httpResolveURL(s.request.url, location);
    if (!next) return finish(s, NSError::urlError(NSURLErrorBadURL));
    NSURLRequest& r = s.request;
    // A 303 turns everything but HEAD into GET, while 301 and 302 do so only for POST. A PUT
    // answered with 302 stays a PUT, and 307 and 308 keep the method.
    bool toGet = (s.status == 303 && r.HTTPMethod != "HEAD") ||
                 ((s.status == 301 || s.status == 302) && r.HTTPMethod == "POST");
    if (toGet) {
      r.HTTPMethod = "GET";
      r.HTTPBody.reset();
      // These two describe a body that is no longer sent.
      r.setValueForHTTPHeaderField(std::nullopt, "Content-Type");
      r.setValueForHTTPHeaderField(std::nullopt, "Content-Length");
    }
    r.url = *next;
    startHop(sp);
  }

  // Guards the two queues, abandoned_ and thread_.
  std::mutex mutex_;
  std::vector<std::shared_ptr<State>> incoming_;
  std::vector<std::shared_ptr<State>> cancels_;
  bool abandoned_ = false;
  std::thread thread_;
  CURLM* multi_ = nullptr;
  // Keyed by the easy handle, so a transfer gets a new entry with each hop.
  std::map<CURL*, std::shared_ptr<State>> running_;  // transfer thread only
};

}  // namespace

void httpGlobalInit() {
#ifdef CURL_VERSION_THREADSAFE
  // A libcurl whose set-up is thread-safe is set up by the engine, with the first load: a run
  // that loads nothing never pays for initialising TLS.
  if (curl_version_info(CURLVERSION_NOW)->features & CURL_VERSION_THREADSAFE) return;
#endif
  // Setting up an older libcurl is not thread-safe, so call httpGlobalInit() before other threads
  // start.
  curlGlobalInit();
}

void httpAbandonAll() {
  {
    std::lock_guard<std::mutex> lock(gEngineMutex);
    // Set even when the engine exists; httpAllowTransfersAgain() likewise clears both marks.
    gAbandonPending = true;
    if (!gEngineMade) return;
  }
  // Called without gEngineMutex, because it waits for the transfer thread and a handler there may
  // need that mutex, for example in httpAbandoned().
  Engine::shared().abandonAll();
}

bool httpAbandoned() {
  {
    std::lock_guard<std::mutex> lock(gEngineMutex);
    if (!gEngineMade) return gAbandonPending;
  }
  return Engine::shared().abandoned();
}

void httpAllowTransfersAgain() {
  {
    std::lock_guard<std::mutex> lock(gEngineMutex);
    gAbandonPending = false;
    if (!gEngineMade) return;
  }
  Engine::shared().allowAgain();
}

double httpTimeoutScale() {
  // Always within the row's range (its default when the value set is not).
  return Settings::shared().number("http.timeoutScale");
}

std::optional<std::string> httpResolveURL(const std::string& base, const std::string& ref) {
  // An absolute reference stands as written: the delegate must see what the server sent.
  size_t colon = ref.find(':');
  if (colon != std::string::npos && colon > 0 && std::isalpha(static_cast<unsigned char>(ref[0])) &&
      std::all_of(ref.begin(), ref.begin() + colon, [](unsigned char c) {
        // Only scheme characters may stand before the colon. "a/b:c" is therefore relative, while
        // "mailto:x" is absolute and comes back unchanged; startHop() then refuses its scheme.
        return std::isalnum(c) || c == '+' || c == '-' || c == '.';
      })) {
    if (hasControl(ref) || ref.find(' ') != std::string::npos) return std::nullopt;
    return ref;
  }
  CURLU* u = curl_url();
  if (!u) return std::nullopt;
  std::optional<std::string> out;
  char* s = nullptr;
  if (!hasControl(ref) && curl_url_set(u, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK &&
      curl_url_set(u, CURLUPART_URL, ref.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK &&
      curl_url_get(u, CURLUPART_URL, &s, 0) == CURLUE_OK && s) {
    out = s;
  }
  curl_free(s);
  curl_url_cleanup(u);
  return out;
}

// Decides in start() whether redirects may be followed: a request with a body, an Authorization or
// Cookie header, user information in its URL or a secret query name stays with the server it was
// meant for.
bool carriesCredentials(const NSURLRequest& request) {
  if (request.HTTPBody && !request.HTTPBody->empty()) return true;
  if (request.valueForHTTPHeaderField("Authorization") || request.valueForHTTPHeaderField("Cookie"))
    return true;
  const std::string& url = request.url;
  size_t start = url.find("://");
  start = start == std::string::npos ? 0 : start + 3;
  size_t authorityEnd = url.find_first_of("/?#", start);
  // Looks for '@' only between "://" and the next '/', '?' or '#', since it is an ordinary
  // character in a path or query.
  if (url.substr(start, authorityEnd - start).find('@') != std::string::npos) return true;
  size_t q = url.find('?');
  if (q == std::string::npos) return false;
  std::string query = url.substr(q + 1, url.find('#', q) - q - 1);
  std::istringstream items(query);
  std::string item;
  while (std::getline(items, item, '&')) {
    // An item without '=' is checked as a name in full.
    if (isSecretName(item.substr(0, item.find('=')))) return true;
  }
  return false;
}

// Always returns a transfer, even when the request is refused. In that case done runs on the
// calling thread before this returns, so a handler must not rely on the caller already holding the
// result.
std::shared_ptr<HTTPTransfer> HTTPTransfer::start(const NSURLRequest& request, Redirects redirects,
                                                  Handlers handlers) {
  auto s = std::make_shared<State>();
  s->request = request;
  s->follow = redirects == Redirects::kFollow && !carriesCredentials(request);
  s->handlers = std::move(handlers);
  double scale = httpTimeoutScale();
  // A missing or negative interval means 60 seconds, and the scale applies to that too: 0 with a
  // scale of 2 allows 120. The clock starts here, not when the thread picks the transfer up.
  double total = (request.timeoutInterval > 0 ? request.timeoutInterval : 60) * scale;
  s->deadline = steadySeconds() + total;
  s->connectTimeout = kConnectTimeoutSeconds;
  std::shared_ptr<HTTPTransfer> transfer(new HTTPTransfer(s));

  auto fail = [&](int64_t code) {
    Handlers h = std::move(s->handlers);
    s->handlers = {};
    if (h.done) h.done(NSError::urlError(code));
    return transfer;
  };
  // Checked before anything reaches libcurl, because names and values are joined into raw header
  // lines in startHop().
  bool badHeader = std::any_of(request.headers.begin(), request.headers.end(), [](const auto& h) {
    return !isToken(h.first) || hasControl(h.second);
  });
  if (badHeader || !isToken(request.HTTPMethod) || hasControl(request.url))
    return fail(NSURLErrorBadURL);
  if (!isHTTPURL(request.url)) return fail(NSURLErrorUnsupportedURL);
  // submit() gets its own reference, so s still holds the handlers for fail() when the engine
  // refuses.
  if (!Engine::shared().submit(s)) return fail(NSURLErrorCancelled);
  return transfer;
}

void HTTPTransfer::cancel() {
  // Only the first call goes on. It does not wait for the transfer thread, so a handler that is
  // already running there may finish after this returns.
  if (state_->cancelled.exchange(true)) return;
  Engine::shared().cancel(state_);
}

}  // namespace platform
