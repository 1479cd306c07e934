#include "platform/webview/ChromiumWebViewEngine.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/Base64.h"
#include "platform/HTTPTransfer.h"
#include "platform/Log.h"
#include "platform/NSHTTPCookieStorage.h"
#include "platform/NSURL.h"
#include "platform/RunLoop.h"
#include "platform/URLParts.h"
#include "platform/webview/DevToolsBrowser.h"

namespace platform {

// Shared between the engine and work still under way. Callbacks hold it weakly and check engine on
// the main thread, so an event that arrives after the engine has gone, or has moved to a new page,
// is dropped. The browser, target and session are set before the event handler is installed and do
// not change afterwards, which lets the handler read them on its own thread.
struct ChromiumWebViewEngine::Page {
  std::shared_ptr<DevToolsBrowser> browser;
  std::string target;                       // also the main frame's id
  std::string session;                      // flat session of the target
  ChromiumWebViewEngine* engine = nullptr;  // main thread only; null once the engine is gone
};

namespace {

using Dict = Value::Dictionary;

// The browser reports a request's URL without its fragment, so URLs are matched in this form:
// "a/b#top" becomes "a/b". With no '#', find() gives npos and the whole URL is kept.
std::string withoutFragment(const std::string& url) {
  return url.substr(0, url.find('#'));
}

// Maps the protocol's reason words to the web view's types. A reason not listed, or an empty one,
// counts as Other.
UIWebViewNavigationType navigationType(const std::string& reason) {
  if (reason == "anchorClick") return UIWebViewNavigationTypeLinkClicked;
  if (reason == "formSubmissionGet" || reason == "formSubmissionPost")
    return UIWebViewNavigationTypeFormSubmitted;
  if (reason == "reload") return UIWebViewNavigationTypeReload;
  return UIWebViewNavigationTypeOther;
}

// A missing key reads as an empty string, so comparisons with an expected value simply fail to
// match.
std::string text(const Value& v, const char* key) {
  return v.stringFor(key).value_or("");
}

// The request the page's browser made, as the HTTP engine takes it. Its cookies are dropped: the
// cookie storage adds its own.
NSURLRequest requestFrom(const Value& paused) {
  NSURLRequest r;
  const Value* request = paused.find("request");
  if (!request) return r;
  r.url = text(*request, "url");
  r.HTTPMethod = request->stringFor("method").value_or("GET");
  if (const Value* headers = request->find("headers"); headers && headers->dictionary()) {
    for (const auto& [name, value] : *headers->dictionary()) {
      std::string n = asciiLowercase(name);
      if (n == "cookie" || n == "content-length" || n == "host" || n == "connection") continue;
      if (value.isString()) r.headers.emplace_back(name, *value.string());
    }
  }
  std::string body;
  bool hasBody = false;
  if (const Value* entries = request->find("postDataEntries"); entries && entries->array()) {
    for (const auto& e : *entries->array()) {
      if (auto bytes = e.stringFor("bytes")) {
        if (auto decoded = base64Decode(*bytes)) body += *decoded;
        hasBody = true;
      }
    }
  }
  if (!hasBody) {
    if (auto data = request->stringFor("postData")) {
      body = *data;
      hasBody = true;
    }
  }
  if (hasBody) r.HTTPBody = body;
  return r;
}

// Headers the browser may take as they came; those about the transfer itself do not apply to a
// body handed over whole.
Value responseHeaders(const std::vector<std::pair<std::string, std::string>>& headers,
                      const std::string& contentType) {
  Value::Array out;
  bool typed = false;
  for (const auto& [name, value] : headers) {
    std::string n = asciiLowercase(name);
    if (n == "content-length" || n == "content-encoding" || n == "transfer-encoding" ||
        n == "connection" || n == "keep-alive")
      continue;
    if (n == "content-type") typed = true;
    out.push_back(Value(Dict{{"name", Value(name)}, {"value", Value(value)}}));
  }
  // Without any type from the server the body is declared as HTML, so that the browser shows it as
  // a page. Repeated headers stay separate entries in their original order.
  if (!typed) {
    out.push_back(Value(Dict{{"name", Value("Content-Type")},
                             {"value", Value(contentType.empty() ? "text/html" : contentType)}}));
  }
  return Value(std::move(out));
}

// `body64` is the body in base64; moved, not copied, into the message.
void fulfil(DevToolsBrowser& browser, const std::string& session, const std::string& requestId,
            long status, const Value& headers, std::string body64) {
  Dict params{{"requestId", Value(requestId)},
              {"responseCode", Value(static_cast<int64_t>(status > 0 ? status : 200))},
              {"responseHeaders", headers}};
  params.emplace("body", Value(std::move(body64)));
  browser.send("Fetch.fulfillRequest", Value(std::move(params)), session);
}

// A paused request hangs until it is fulfilled or failed, so each path that does not serve one
// must end here.
void refuse(DevToolsBrowser& browser, const std::string& session, const std::string& requestId,
            const char* reason = "Aborted") {
  browser.send("Fetch.failRequest",
               Value(Dict{{"requestId", Value(requestId)}, {"errorReason", Value(reason)}}),
               session);
}

// The bytes of a body as base64, encoded as they arrive (the form the browser takes them in).
// The text lives in a mapping of its own, grown in place and unmapped whole: what an ended
// request held goes back to the system at once, instead of staying in the heap as pieces of the
// sizes it grew through.
class Base64Body {
 public:
  Base64Body() = default;
  Base64Body(const Base64Body&) = delete;
  Base64Body& operator=(const Base64Body&) = delete;
  ~Base64Body() { clear(); }

  // The room the text needs to take `n` more bytes of body; 0 when it has it. Grown by half at a
  // time, up to the text of the largest body a transfer delivers.
  size_t roomFor(size_t n) const {
    size_t needed = size_ + base64Size(carry_.size() + n) + 1;  // and the encoder's NUL
    if (needed <= room_) return 0;
    size_t room = std::max(needed, std::min(std::max(room_ + room_ / 2, kMinText), kMaxText));
    size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return (room + page - 1) / page * page;
  }
  size_t room() const { return room_; }
  // False when the system has no room.
  bool regrow(size_t room) {
    void* moved =
        data_ ? mremap(data_, room_, room, MREMAP_MAYMOVE)
              : mmap(nullptr, room, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (moved == MAP_FAILED) return false;
    data_ = static_cast<char*>(moved);
    room_ = room;
    return true;
  }
  void append(std::string_view piece) {
    while (!piece.empty() && (!carry_.empty() || piece.size() < 3)) {
      carry_.push_back(piece.front());
      piece.remove_prefix(1);
      if (carry_.size() == 3) {
        encode(carry_);
        carry_.clear();
      }
    }
    size_t whole = piece.size() - piece.size() % 3;
    encode(piece.substr(0, whole));
    carry_.append(piece.substr(whole));
  }
  // The whole text, once the body is complete (roomFor left room for the last group).
  std::string finish() {
    encode(carry_);
    carry_.clear();
    return std::string(data_ ? data_ : "", size_);
  }
  void clear() {
    if (data_) munmap(data_, room_);
    data_ = nullptr;
    size_ = room_ = 0;
    carry_.clear();
  }

 private:
  static constexpr size_t kMinText = 64u << 10;
  static constexpr size_t kMaxText = base64Size(HTTPTransfer::kMaxBodyBytes) + 1;

  // Into room made by regrow.
  void encode(std::string_view bytes) { size_ += base64EncodeInto(data_ + size_, bytes); }

  char* data_ = nullptr;  // mapped, room_ bytes
  size_t size_ = 0;
  size_t room_ = 0;
  std::string carry_;  // fewer than three bytes
};

// One request of a page other than its main frame's document, from its pause to its answer.
struct ResourceJob {
  const void* page = nullptr;  // whose; only compared
  std::shared_ptr<DevToolsBrowser> browser;
  std::string session;
  std::string requestId;
  NSURLRequest request;
  std::string host;  // scheme, host and port: what the per-host bound counts

  std::mutex mutex;  // the rest: the transfer's thread, and whoever ends the job
  std::shared_ptr<HTTPTransfer> transfer;
  bool ended = false;
  size_t held = 0;  // counted against the byte budget: the request and the body's room
  long status = 0;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string contentType;
  Base64Body body;
};

// The page requests of every web view, bounded as browsers bound theirs: at most kPerHost
// transfers at once to a host and kInAll in all, the others waiting in the order they came; the
// bytes held for them (requests waiting, bodies being read) at most kHeldBytes in all, past which
// the request that needs more fails. The main frame's documents are not among them. Used from the
// browser's reading thread (requests paused), the transfer thread (transfers ending) and the main
// thread (pages closing).
class ResourceTransfers {
 public:
  static constexpr int kPerHost = 6;
  static constexpr int kInAll = 16;
  static constexpr size_t kHeldBytes = 32u << 20;

  static ResourceTransfers& shared() {
    static auto& transfers = *new ResourceTransfers();  // transfers may end during exit
    return transfers;
  }

  void add(std::shared_ptr<ResourceJob> job) {
    size_t size = job->request.url.size() + job->request.HTTPBody.value_or("").size();
    for (const auto& [name, value] : job->request.headers) size += name.size() + value.size();
    if (!hold(size)) return refuse(*job->browser, job->session, job->requestId, "Failed");
    job->held = size;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      waiting_.push_back(std::move(job));
    }
    startWaiting();
  }

  // A page has gone: what it still waits for is dropped, its transfers end.
  void endPage(const void* page) {
    std::vector<std::shared_ptr<ResourceJob>> ending;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (auto& job : running_)
        if (job->page == page) ending.push_back(job);
      for (auto& job : waiting_)
        if (job->page == page) ending.push_back(job);
    }
    for (auto& job : ending) end(job, nullptr);
  }

 private:
  ResourceTransfers() = default;

  bool hold(size_t bytes) {
    bool tell = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (held_ + bytes <= kHeldBytes) {
        held_ += bytes;
        return true;
      }
      tell = !told_;
      told_ = true;
    }
    if (tell) {
      NSLog("webview: the pages' requests need more than %zu MiB held at once; those past it fail",
            kHeldBytes >> 20);
    }
    return false;
  }

  void release(size_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    held_ -= bytes;
  }

  // Starts what the bounds allow, oldest first. Not re-entered: a transfer that fails as it
  // starts ends its job on this thread, and this loop goes on from there.
  void startWaiting() {
    thread_local bool starting = false;
    if (starting) return;
    starting = true;
    for (;;) {
      std::shared_ptr<ResourceJob> next;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (static_cast<int>(running_.size()) < kInAll) {
          auto it = std::find_if(waiting_.begin(), waiting_.end(), [&](const auto& job) {
            auto at = perHost_.find(job->host);
            return at == perHost_.end() || at->second < kPerHost;
          });
          if (it != waiting_.end()) {
            next = std::move(*it);
            waiting_.erase(it);
            running_.push_back(next);
            ++perHost_[next->host];
          }
        }
      }
      if (!next) break;
      start(next);
    }
    starting = false;
  }

  void start(const std::shared_ptr<ResourceJob>& job) {
    std::weak_ptr<ResourceJob> weak = job;
    HTTPTransfer::Handlers h;
    h.response = [weak](const NSHTTPURLResponse& r) {
      auto job = weak.lock();
      if (!job) return;
      std::lock_guard<std::mutex> lock(job->mutex);
      job->status = r.statusCode;
      job->headers = r.headers;
      job->contentType = r.valueForHTTPHeaderField("Content-Type").value_or("");
    };
    h.data = [this, weak](std::string_view piece) {
      auto job = weak.lock();
      if (!job) return;
      {
        std::lock_guard<std::mutex> lock(job->mutex);
        if (job->ended) return;
        bool fits = true;
        if (size_t room = job->body.roomFor(piece.size()); room > 0) {
          size_t more = room - job->body.room();
          fits = hold(more);
          if (fits && !job->body.regrow(room)) {
            release(more);
            fits = false;
          }
          if (fits) job->held += more;
        }
        if (fits) {
          job->body.append(piece);
          return;
        }
      }
      end(job, "Failed");
    };
    h.done = [this, weak](const std::optional<NSError>& error) {
      auto job = weak.lock();
      if (!job) return;
      if (error) return end(job, error->code == NSURLErrorTimedOut ? "TimedOut" : "Failed");
      std::string body;
      long status;
      Value headers;
      {
        std::lock_guard<std::mutex> lock(job->mutex);
        if (job->ended) return;
        body = job->body.finish();
        status = job->status;
        headers = responseHeaders(job->headers, job->contentType);
      }
      fulfil(*job->browser, job->session, job->requestId, status, headers, std::move(body));
      end(job, nullptr);
    };
    h.abandoned = [this, weak] {
      if (auto job = weak.lock()) end(job, "Aborted");
    };
    auto transfer =
        HTTPTransfer::start(job->request, HTTPTransfer::Redirects::kDeliver, std::move(h));
    bool ended;
    {
      std::lock_guard<std::mutex> lock(job->mutex);
      job->transfer = transfer;
      ended = job->ended;
    }
    if (ended && transfer) transfer->cancel();
  }

  // Once per job: its request failed with `reason` (none: answered, or its page gone), its
  // transfer ended, what it held given back, and the next ones started.
  void end(const std::shared_ptr<ResourceJob>& job, const char* reason) {
    std::shared_ptr<HTTPTransfer> transfer;
    size_t held;
    {
      std::lock_guard<std::mutex> lock(job->mutex);
      if (job->ended) return;
      job->ended = true;
      transfer = std::move(job->transfer);
      held = job->held;
      job->held = 0;
      job->body.clear();
    }
    if (transfer) transfer->cancel();
    if (reason) refuse(*job->browser, job->session, job->requestId, reason);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      held_ -= held;  // after the fulfilment's message went: until then the body is still here
      if (auto it = std::find(running_.begin(), running_.end(), job); it != running_.end()) {
        running_.erase(it);
        if (--perHost_[job->host] == 0) perHost_.erase(job->host);
      } else if (auto w = std::find(waiting_.begin(), waiting_.end(), job); w != waiting_.end()) {
        waiting_.erase(w);
      }
    }
    startWaiting();
  }

  std::mutex mutex_;
  std::deque<std::shared_ptr<ResourceJob>> waiting_;
  std::vector<std::shared_ptr<ResourceJob>> running_;
  std::map<std::string, int> perHost_;
  size_t held_ = 0;
  bool told_ = false;
};

// What the per-host bound counts a request under.
std::string hostOf(const std::string& url) {
  auto parsed = NSURL::URLWithString(url);
  if (!parsed || !parsed->host()) {
    auto parts = splitURL(url);
    return parts ? parts->scheme + "://" + parts->host : url;
  }
  int port = effectivePort(*parsed).value_or(80);
  return asciiLowercase(parsed->scheme().value_or("")) + "://" + asciiLowercase(*parsed->host()) +
         ":" + std::to_string(port);
}

// A request of the page other than its main frame's document: fetched by the HTTP engine, within
// the bounds of ResourceTransfers, and handed back; the main thread is not needed.
void fetchForPage(const std::shared_ptr<ChromiumWebViewEngine::Page>& page, const Value& paused) {
  auto job = std::make_shared<ResourceJob>();
  job->page = page.get();
  job->browser = page->browser;
  job->session = page->session;
  job->requestId = text(paused, "requestId");
  job->request = requestFrom(paused);
  if (!isHTTPURL(job->request.url))
    return refuse(*job->browser, job->session, job->requestId, "AccessDenied");
  job->host = hostOf(job->request.url);
  ResourceTransfers::shared().add(std::move(job));
}

// The text a Runtime.evaluate reply stands for: strings, numbers and booleans; "" for the rest.
std::string answerText(const std::optional<Value>& reply) {
  if (!reply || reply->find("exceptionDetails")) return std::string();
  const Value* result = reply->find("result");
  if (!result) return std::string();
  std::string type = text(*result, "type");
  const Value* value = result->find("value");
  if (type == "string" && value && value->isString()) return *value->string();
  if (type == "number") return text(*result, "description");
  if (type == "boolean" && value) return std::string(value->asBool() ? "true" : "false");
  return std::string();
}

// Why an evaluation did not run through; empty when it did.
std::string failureOf(const std::optional<Value>& reply) {
  if (!reply) return "the page did not take it (its document may have gone)";
  const Value* details = reply->find("exceptionDetails");
  if (!details) return std::string();
  const Value* exception = details->find("exception");
  std::string kind = exception ? text(*exception, "className") : std::string();
  return kind.empty() ? "it threw" : "it threw a " + kind;
}

// What a log line names a script by: the function it calls, never its arguments (a bridge
// reply carries tokens).
std::string calledFunction(const std::string& script) {
  size_t n =
      script.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_$.");
  if (n == 0 || n == std::string::npos || script[n] != '(') return "a script";
  return script.substr(0, std::min<size_t>(n, 80));
}

// One evaluation in flight, shared between its answer and the reading thread that gets its
// reply. An evaluation that fails while nobody reads its answer is logged, once.
struct Evaluation {
  std::mutex mutex;
  std::condition_variable replied;
  std::optional<std::optional<Value>> reply;  // set once it came (empty inside: none will)
  bool unread = false;
  std::string notRun;  // why it was never sent
  std::string function;

  void logFailure() {
    std::string why = notRun.empty() ? failureOf(*reply) : notRun;
    if (!why.empty())
      NSLog("webview: %s did not run in the page: %s", function.c_str(), why.c_str());
  }
  void take(std::optional<Value> r) {
    std::lock_guard<std::mutex> lock(mutex);
    reply = std::move(r);
    if (unread) logFailure();
    replied.notify_all();
  }
};

class PendingEvaluation : public ScriptAnswer::Pending {
 public:
  PendingEvaluation(std::shared_ptr<Evaluation> e, double timeoutSeconds)
      : e_(std::move(e)), timeout_(timeoutSeconds) {}
  ~PendingEvaluation() override {
    if (read_) return;
    std::lock_guard<std::mutex> lock(e_->mutex);
    e_->unread = true;
    if (e_->reply) e_->logFailure();
  }
  std::string wait() override {
    read_ = true;
    std::unique_lock<std::mutex> lock(e_->mutex);
    if (!e_->replied.wait_for(lock, std::chrono::duration<double>(timeout_),
                              [&] { return e_->reply.has_value(); }))
      return std::string();
    return answerText(*e_->reply);
  }

 private:
  std::shared_ptr<Evaluation> e_;
  double timeout_;
  bool read_ = false;
};

constexpr const char* kLoadedBinding = "__gameshellPageLoaded";

// The script runs at the start of each new document, in subframes as well, which is why onEvent()
// checks the context a call came from. The try keeps a missing binding from raising an error in
// the page.
std::string loadedScript() {
  std::string tell = std::string("try { ") + kLoadedBinding + "(''); } catch (e) {}";
  return "document.addEventListener('readystatechange', function () { if (document.readyState "
         "=== 'complete') { " +
         tell + " } });";
}

// Subframe documents also have the type "Document"; the frame id sets them apart, and they are
// fetched like any other resource of the page.
bool isMainDocument(const ChromiumWebViewEngine::Page& page, const Value& paused) {
  return text(paused, "resourceType") == "Document" && text(paused, "frameId") == page.target;
}

}  // namespace

// The fetch callbacks hold a bare this, so fetch_ must be stopped before the engine goes; the
// destructor does that first.
ChromiumWebViewEngine::ChromiumWebViewEngine(WebViewEngineHost& host)
    : host_(host),
      fetch_({
          [this](const NSURLRequest& next, const std::string& from) {
            return host_.engineWillRedirect(next, from);
          },
          [this](FetchedPage page) { fetched(std::move(page)); },
          [this](const NSError& error) { fail(error); },
      }) {}

ChromiumWebViewEngine::~ChromiumWebViewEngine() {
  fetch_.stop();
  if (page_) {
    page_->engine = nullptr;
    ResourceTransfers::shared().endPage(page_.get());
    page_->browser->removeEventHandler(page_->session);
    page_->browser->send("Target.closeTarget", Value(Dict{{"targetId", Value(page_->target)}}));
  }
}

bool ChromiumWebViewEngine::ensurePage(std::string* error) {
  if (page_ && page_->browser->alive()) return true;
  if (page_) {
    page_->engine = nullptr;
    ResourceTransfers::shared().endPage(page_.get());
  }
  page_.reset();
  auto browser = DevToolsBrowser::shared(error);
  if (!browser) return false;
  auto created = browser->call("Target.createTarget", Value(Dict{{"url", Value("about:blank")}}));
  auto target = created ? created->stringFor("targetId") : std::nullopt;
  auto attached =
      target ? browser->call("Target.attachToTarget",
                             Value(Dict{{"targetId", Value(*target)}, {"flatten", Value(true)}}))
             : std::nullopt;
  auto session = attached ? attached->stringFor("sessionId") : std::nullopt;
  if (!session) {
    if (error) *error = "webview.engine=chromium: the browser did not open a page";
    return false;
  }
  auto page = std::make_shared<Page>();
  page->browser = browser;
  page->target = *target;
  page->session = *session;
  page->engine = this;
  std::weak_ptr<Page> weak = page;
  browser->setEventHandler(*session, [weak](const std::string& method, const Value& params) {
    auto p = weak.lock();
    if (!p) return;
    if (method == "Fetch.requestPaused" && !isMainDocument(*p, params))
      return fetchForPage(p, params);
    static const char* const kWanted[] = {"Fetch.requestPaused",
                                          "Page.frameRequestedNavigation",
                                          "Page.frameNavigated",
                                          "Runtime.bindingCalled",
                                          "Runtime.executionContextCreated",
                                          "Runtime.executionContextDestroyed",
                                          "Runtime.executionContextsCleared",
                                          "Inspector.targetCrashed",
                                          DevToolsBrowser::kEndedEvent};
    if (std::none_of(std::begin(kWanted), std::end(kWanted),
                     [&](const char* m) { return method == m; }))
      return;
    RunLoop::main().post([weak, method, params] {
      auto p = weak.lock();
      if (p && p->engine) p->engine->onEvent(method, params);
    });
  });
  const std::string& s = *session;
  bool ok = browser->call("Page.enable", Value(Dict{}), s) &&
            browser->call("Runtime.enable", Value(Dict{}), s) &&
            // The document's own "complete", told through a binding: a document whose script starts
            // a navigation while it loads (a bridge request) never gets its load event, nor does
            // the browser report one.
            browser->call("Runtime.addBinding", Value(Dict{{"name", Value(kLoadedBinding)}}), s) &&
            browser->call("Page.addScriptToEvaluateOnNewDocument",
                          Value(Dict{{"source", Value(loadedScript())}}), s) &&
            browser->call(
                "Fetch.enable",
                Value(Dict{{"patterns",
                            Value(Value::Array{Value(Dict{{"urlPattern", Value("*")},
                                                          {"requestStage", Value("Request")}})})}}),
                s);
  if (!ok) {
    if (error) *error = "webview.engine=chromium: the browser's page did not answer";
    browser->removeEventHandler(s);
    return false;
  }
  page_ = std::move(page);
  viewport_ = {-1, -1};
  return true;
}

// Sends the host's size only when it has changed. A width or height below 1, as with 320 by 0,
// removes the override instead. Without a page nothing is remembered, so the size is still sent
// once one opens.
void ChromiumWebViewEngine::applyViewport() {
  auto size = host_.engineViewportSize();
  if (!page_ || size == viewport_) return;
  viewport_ = size;
  auto width = static_cast<int64_t>(size.first);
  auto height = static_cast<int64_t>(size.second);
  if (width < 1 || height < 1) {
    page_->browser->call("Emulation.clearDeviceMetricsOverride", Value(Dict{}), page_->session);
    return;
  }
  page_->browser->call("Emulation.setDeviceMetricsOverride",
                       Value(Dict{{"width", Value(width)},
                                  {"height", Value(height)},
                                  {"deviceScaleFactor", Value(1)},
                                  {"mobile", Value(false)}}),
                       page_->session);
}

// Raising generation_ makes late replies and document requests of the earlier load count as stale.
// The document already shown stays in place, and the host is not told.
void ChromiumWebViewEngine::stop() {
  fetch_.stop();
  ++generation_;
  loading_ = false;
  pending_.reset();
  document_ = Document::kNone;
}

void ChromiumWebViewEngine::load(const NSURLRequest& request) {
  // Ends the earlier load first, so that the generation read below belongs to this one.
  stop();
  loading_ = true;
  std::string error;
  if (!ensurePage(&error)) {
    // Fails on the run loop, as every load does.
    uint64_t generation = generation_;
    auto failure = NSError{"NSURLErrorDomain", NSURLErrorCannotConnectToHost, error};
    // Two guards are needed: lifetime_ expires with the engine, whose bare this is captured, and
    // the generation drops the failure if another load or a stop came in between.
    RunLoop::main().post([this, generation, failure, guard = std::weak_ptr<bool>(lifetime_)] {
      if (guard.expired() || generation != generation_) return;
      fail(failure);
    });
    return;
  }
  applyViewport();
  fetch_.load(request);
}

void ChromiumWebViewEngine::fetched(FetchedPage page) {
  if (!page_) return fail(NSError{"WebKitErrorDomain", 0, "The page's renderer ended"});
  // Its end is on its way here; the page cannot be shown meanwhile.
  if (!page_->browser->alive()) return lostPage(browserEnded(page_->browser->endReason()));
  host_.engineDidReceiveResponse(page.request, page.status);
  mirrorCookies();
  std::string url = page.request.url;
  if (navigations_.size() > 16) navigations_.pop_front();  // ones the browser never made
  navigations_.emplace_back(withoutFragment(url), generation_);
  pending_ = std::move(page);
  uint64_t generation = generation_;
  std::weak_ptr<Page> weak = page_;
  page_->browser->send("Page.navigate", Value(Dict{{"url", Value(url)}}), page_->session,
                       [weak, generation](std::optional<Value> reply) {
                         RunLoop::main().post([weak, generation, reply] {
                           auto p = weak.lock();
                           if (!p || !p->engine) return;
                           ChromiumWebViewEngine& e = *p->engine;
                           if (generation != e.generation_ || !e.loading_) return;
                           // The browser's end, which fails the load, not a refusal.
                           if (!reply && !p->browser->alive()) return;
                           // Moving within the same document loads nothing; a refused or failed
                           // show still ends the load that the fetch completed.
                           bool sameDocument = reply && !reply->find("loaderId");
                           bool failed =
                               !reply || !reply->stringFor("errorText").value_or("").empty();
                           if (sameDocument || failed) {
                             if (e.pending_) e.body_ = e.pending_->body;
                             e.pending_.reset();
                             e.finish();
                           }
                         });
                       });
}

// Both the navigate reply and the page's binding can lead here; loading_ lets only the first one
// report. The state is settled before the host is called, so a load the host starts from the
// callback is not overwritten.
void ChromiumWebViewEngine::finish() {
  if (!loading_) return;
  loading_ = false;
  document_ = Document::kNone;
  host_.engineDidFinishLoad(body_);
}

// As in finish(), the host is called last, after the state of the failed load is cleared.
void ChromiumWebViewEngine::fail(const NSError& error) {
  loading_ = false;
  pending_.reset();
  document_ = Document::kNone;
  host_.engineDidFailLoad(error);
}

void ChromiumWebViewEngine::mirrorCookies() {
  Value::Array cookies;
  for (const HTTPCookie& c : NSHTTPCookieStorage::sharedHTTPCookieStorage().cookies()) {
    Dict d{{"name", Value(c.name)},
           {"value", Value(c.value)},
           {"path", Value(c.path)},
           {"secure", Value(c.secure)},
           {"httpOnly", Value(c.httpOnly)}};
    if (!c.domain.empty() && c.domain[0] == '.') {
      d["domain"] = Value(c.domain);
    } else {
      // A host-only cookie is named by a URL of its host.
      d["url"] = Value(std::string(c.secure ? "https://" : "http://") + c.domain + c.path);
    }
    if (c.expiresDate) d["expires"] = Value(*c.expiresDate);
    cookies.push_back(Value(std::move(d)));
  }
  auto& browser = *page_->browser;
  browser.send("Network.clearBrowserCookies", Value(Dict{}), page_->session);
  if (!cookies.empty())
    browser.send("Network.setCookies", Value(Dict{{"cookies", Value(std::move(cookies))}}),
                 page_->session);
}

void ChromiumWebViewEngine::onEvent(const std::string& method, const Value& params) {
  if (method == "Fetch.requestPaused") return documentPaused(params);
  if (method == "Page.frameRequestedNavigation") return navigationRequested(params);
  if (method == "Page.frameNavigated") {
    const Value* frame = params.find("frame");
    if (document_ == Document::kAnswered && frame && text(*frame, "id") == page_->target)
      document_ = Document::kCommitted;
    return;
  }
  if (method == "Runtime.bindingCalled") {
    // Only from the main frame's current document, once it has committed.
    const Value* id = params.find("executionContextId");
    if (text(params, "name") == kLoadedBinding && id && id->asInteger() == contextNumber_ &&
        document_ == Document::kCommitted)
      finish();
    return;
  }
  if (method == "Runtime.executionContextCreated") {
    const Value* context = params.find("context");
    const Value* aux = context ? context->find("auxData") : nullptr;
    if (aux && text(*aux, "frameId") == page_->target && aux->find("isDefault") &&
        aux->find("isDefault")->asBool()) {
      context_ = text(*context, "uniqueId");
      const Value* number = context->find("id");
      contextNumber_ = number ? number->asInteger() : -1;
    }
    return;
  }
  if (method == "Runtime.executionContextDestroyed") {
    if (text(params, "executionContextUniqueId") == context_) context_.clear();
    return;
  }
  if (method == "Runtime.executionContextsCleared") {
    context_.clear();
    return;
  }
  if (method == "Inspector.targetCrashed")
    return lostPage(NSError{"WebKitErrorDomain", 0, "The page's renderer ended"});
  if (method == DevToolsBrowser::kEndedEvent) return lostPage(browserEnded(text(params, "reason")));
}

NSError ChromiumWebViewEngine::browserEnded(const std::string& reason) {
  return NSError{"WebKitErrorDomain", 0, "The browser ended (" + reason + ")"};
}

// The page's renderer or the whole browser has gone: the load in progress fails with `error`,
// and the next load opens a new page (in a new browser if need be).
void ChromiumWebViewEngine::lostPage(const NSError& error) {
  ResourceTransfers::shared().endPage(page_.get());
  page_->browser->removeEventHandler(page_->session);
  page_->engine = nullptr;
  page_.reset();
  context_.clear();
  contextNumber_ = -1;
  bool wasLoading = loading_;
  stop();
  if (wasLoading) host_.engineDidFailLoad(error);
}

void ChromiumWebViewEngine::documentPaused(const Value& params) {
  std::string requestId = text(params, "requestId");
  NSURLRequest request = requestFrom(params);
  std::string url = withoutFragment(request.url);
  auto ours = std::find_if(navigations_.begin(), navigations_.end(),
                           [&](const auto& n) { return n.first == url; });
  if (ours != navigations_.end()) {
    bool current = ours->second == generation_ && pending_;
    navigations_.erase(ours);
    if (!current) return refuse(*page_->browser, page_->session, requestId);
    document_ = Document::kAnswered;
    body_ = pending_->body;
    fulfil(*page_->browser, page_->session, requestId, pending_->status,
           responseHeaders(pending_->headers, pending_->contentType), base64Encode(pending_->body));
    pending_.reset();
    return;
  }
  // The page's own navigation: stopped here, decided and loaded by the web view.
  refuse(*page_->browser, page_->session, requestId);
  if (replacingDocument()) return;
  UIWebViewNavigationType type = UIWebViewNavigationTypeOther;
  if (auto it = reasons_.find(url); it != reasons_.end()) {
    type = navigationType(it->second);
    reasons_.erase(it);
  }
  host_.engineDidRequestNavigation(request, type);
}

// From the next page's response until its document commits, the web view already counts as on
// the next page while the old document may still run: what it asks for then is dropped, or it
// would be taken as the next page's (and answered with what only that page may have).
bool ChromiumWebViewEngine::replacingDocument() const {
  return loading_ && (pending_ || document_ == Document::kAnswered);
}

// Web URLs only leave their reason for documentPaused(); other schemes, such as a bridge request,
// go to the host from here. Subframes are ignored.
void ChromiumWebViewEngine::navigationRequested(const Value& params) {
  if (text(params, "frameId") != page_->target) return;
  std::string url = text(params, "url");
  std::string reason = text(params, "reason");
  if (isHTTPURL(url)) {
    // Its document request follows; the reason tells what kind of navigation it is.
    if (reasons_.size() > 64) reasons_.clear();
    reasons_[withoutFragment(url)] = reason;
    return;
  }
  // Other schemes never make a request: this is the only sign of them.
  if (replacingDocument()) return;
  host_.engineDidRequestNavigation(NSURLRequest::requestWithURL(url), navigationType(reason));
}

// Sent without waiting: the answer waits for the reply only when it is read.
std::optional<ScriptAnswer> ChromiumWebViewEngine::evaluateScript(const std::string& script) {
  auto evaluation = std::make_shared<Evaluation>();
  evaluation->function = calledFunction(script);
  auto answer =
      ScriptAnswer(std::make_unique<PendingEvaluation>(evaluation, kScriptTimeoutSeconds + 0.5));
  if (!page_ || context_.empty()) {
    evaluation->notRun = "the page has no document";
    evaluation->take(std::nullopt);
    return answer;
  }
  page_->browser->send(
      "Runtime.evaluate",
      Value(Dict{{"expression", Value(script)},
                 {"uniqueContextId", Value(context_)},
                 {"returnByValue", Value(true)},
                 {"silent", Value(true)},
                 {"timeout", Value(static_cast<int64_t>(kScriptTimeoutSeconds * 1000))}}),
      page_->session,
      [evaluation](std::optional<Value> reply) { evaluation->take(std::move(reply)); });
  return answer;
}

std::optional<std::string> ChromiumWebViewEngine::snapshotPNG() {
  if (!page_) return std::nullopt;
  applyViewport();
  auto reply = page_->browser->call("Page.captureScreenshot", Value(Dict{{"format", Value("png")}}),
                                    page_->session);
  if (!reply) return std::nullopt;
  auto data = reply->stringFor("data");
  return data ? base64Decode(*data) : std::nullopt;
}

}  // namespace platform
