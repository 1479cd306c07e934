/*
 * Shows web pages in a browser driven over the DevTools protocol, while the HTTP engine does the
 * fetching. load() fetches the main document first, fetched() then tells the browser to navigate
 * to it, and the browser's paused request is answered with the body already held. A load moves
 * document_ from kNone to kAnswered to kCommitted and ends in finish() or fail(). Browser events
 * are posted to the main run loop, except the page's other requests, which are served without it.
 * generation_ changes with every stop() and marks answers to earlier loads as stale.
 */
#include "platform/webview/ChromiumWebViewEngine.h"

#include <openssl/evp.h>

#include <algorithm>
#include <vector>

#include "platform/HTTPCookieStorage.h"
#include "platform/HTTPTransfer.h"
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

// Every three bytes, or part of three, become four characters: 5 bytes give 4 * ((5 + 2) / 3) = 8.
// EVP_EncodeBlock also writes a closing zero, which lands on the string's own terminator and is
// not counted in n.
std::string base64(std::string_view bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(bytes.data()),
                          static_cast<int>(bytes.size()));
  out.resize(n < 0 ? 0 : static_cast<size_t>(n));
  return out;
}

// Gives nothing when the length is not a multiple of four or the decoder refuses the text.
std::optional<std::string> unbase64(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out(3 * (text.size() / 4), '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(text.data()),
                          static_cast<int>(text.size()));
  if (n < 0) return std::nullopt;
  // EVP_DecodeBlock counts padding as decoded bytes, so they are cut off here. "TQ==" decodes to n
  // = 3 with pad = 2, which leaves the one byte "M".
  size_t pad = 0;
  if (!text.empty() && text.back() == '=')
    pad = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
  out.resize(static_cast<size_t>(n) - pad);
  return out;
}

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
      // Length, host and connection belong to the transfer that the HTTP engine makes itself, so
      // the browser's values are not passed on.
      if (n == "cookie" || n == "content-length" || n == "host" || n == "connection") continue;
      if (value.isString()) r.headers.emplace_back(name, *value.string());
    }
  }
  std::string body;
  bool hasBody = false;
  // The entries carry the body in base64 and so keep binary data intact; they are preferred to
  // postData, which is plain text and serves only when no entry has bytes. hasBody keeps an empty
  // body apart from no body at all.
  if (const Value* entries = request->find("postDataEntries"); entries && entries->array()) {
    for (const auto& e : *entries->array()) {
      if (auto bytes = e.stringFor("bytes")) {
        if (auto decoded = unbase64(*bytes)) body += *decoded;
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

// The protocol takes the body in base64. A status of zero or less, as when no response was
// recorded, is sent as 200.
void fulfil(DevToolsBrowser& browser, const std::string& session, const std::string& requestId,
            long status, const Value& headers, std::string_view body) {
  browser.send("Fetch.fulfillRequest",
               Value(Dict{{"requestId", Value(requestId)},
                          {"responseCode", Value(static_cast<int64_t>(status > 0 ? status : 200))},
                          {"responseHeaders", headers},
                          {"body", Value(base64(body))}}),
               session);
}

// A paused request hangs until it is fulfilled or failed, so each path that does not serve one
// must end here.
void refuse(DevToolsBrowser& browser, const std::string& session, const std::string& requestId,
            const char* reason = "Aborted") {
  browser.send("Fetch.failRequest",
               Value(Dict{{"requestId", Value(requestId)}, {"errorReason", Value(reason)}}),
               session);
}

// A request of the page other than its main frame's document: fetched by the HTTP engine and
// handed back, on the threads the transfer runs on; the main thread is not needed.
void fetchForPage(const std::shared_ptr<ChromiumWebViewEngine::Page>& page, const Value& paused) {
  std::string requestId = text(paused, "requestId");
  NSURLRequest request = requestFrom(paused);
  // The handlers below keep the browser and copies of the two ids rather than the page, so a
  // transfer that outlives the engine can still answer its request.
  auto browser = page->browser;
  std::string session = page->session;
  if (!isHTTPURL(request.url)) return refuse(*browser, session, requestId, "AccessDenied");
  // Shared by the handlers: the response and data handlers fill it piece by piece, and done hands
  // it over whole.
  auto reply = std::make_shared<FetchedPage>();
  HTTPTransfer::Handlers h;
  h.response = [reply](const NSHTTPURLResponse& r) {
    reply->status = r.statusCode;
    reply->headers = r.headers;
    reply->contentType = r.valueForHTTPHeaderField("Content-Type").value_or("");
  };
  h.data = [reply](std::string_view piece) { reply->body.append(piece); };
  h.done = [browser, session, requestId, reply](const std::optional<NSError>& error) {
    if (error) {
      const char* reason = error->code == NSURLErrorTimedOut ? "TimedOut" : "Failed";
      return refuse(*browser, session, requestId, reason);
    }
    fulfil(*browser, session, requestId, reply->status,
           responseHeaders(reply->headers, reply->contentType), reply->body);
  };
  // An abandoned transfer still answers the browser, or the page would wait for this resource
  // forever.
  h.abandoned = [browser, session, requestId] { refuse(*browser, session, requestId); };
  HTTPTransfer::start(request, HTTPTransfer::Redirects::kDeliver, std::move(h));
}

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
    // Events already posted to the run loop see the null engine and do nothing. The handler is
    // removed before the target is closed, so closing brings no further events here.
    page_->engine = nullptr;
    page_->browser->removeEventHandler(page_->session);
    page_->browser->send("Target.closeTarget", Value(Dict{{"targetId", Value(page_->target)}}));
  }
}

// Reuses the open page while its browser is alive; otherwise it creates a target, attaches to it
// and prepares its session. On failure page_ stays null and error, if given, holds the reason. The
// calls wait for their replies.
bool ChromiumWebViewEngine::ensurePage(std::string* error) {
  if (page_ && page_->browser->alive()) return true;
  if (page_) page_->engine = nullptr;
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
  // Held weakly because the page owns the browser and the browser keeps this handler; a strong
  // pointer would tie them in a cycle.
  std::weak_ptr<Page> weak = page;
  // Installed before the domains are enabled, since enabling Runtime at once reports the contexts
  // that already exist. Without those events evaluateScript() would have no context to run in.
  browser->setEventHandler(*session, [weak](const std::string& method, const Value& params) {
    auto p = weak.lock();
    if (!p) return;
    // Served straight from this thread, so subresources keep loading while the main thread waits
    // in a browser call, such as a script evaluation.
    if (method == "Fetch.requestPaused" && !isMainDocument(*p, params))
      return fetchForPage(p, params);
    // Only events that onEvent() handles are posted, which spares the run loop the many others a
    // page produces.
    static const char* const kWanted[] = {"Fetch.requestPaused",
                                          "Page.frameRequestedNavigation",
                                          "Page.frameNavigated",
                                          "Runtime.bindingCalled",
                                          "Runtime.executionContextCreated",
                                          "Runtime.executionContextDestroyed",
                                          "Runtime.executionContextsCleared",
                                          "Inspector.targetCrashed"};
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
  // A new target has no size override yet, so the remembered size is made one that differs from a
  // real viewport and the next applyViewport() sends it.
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
  host_.engineDidReceiveResponse(page.request, page.status);
  // Sent ahead of the navigation, so the new document's scripts find the cookies that the fetch
  // may have changed.
  mirrorCookies();
  std::string url = page.request.url;
  // The queue holds at most 17 entries: at 17 the oldest goes before the new one is added.
  if (navigations_.size() > 16) navigations_.pop_front();  // ones the browser never made
  navigations_.emplace_back(withoutFragment(url), generation_);
  // Kept until the browser asks for the document; documentPaused() then hands it over and clears
  // it.
  pending_ = std::move(page);
  uint64_t generation = generation_;
  std::weak_ptr<Page> weak = page_;
  page_->browser->send("Page.navigate", Value(Dict{{"url", Value(url)}}), page_->session,
                       [weak, generation](std::optional<Value> reply) {
                         RunLoop::main().post([weak, generation, reply] {
                           auto p = weak.lock();
                           if (!p || !p->engine) return;
                           ChromiumWebViewEngine& e = *p->engine;
                           // A later load has its own reply, and a load that has already ended
                           // must not be ended twice.
                           if (generation != e.generation_ || !e.loading_) return;
                           // Moving within the same document loads nothing; a refused or failed
                           // show still ends the load that the fetch completed.
                           bool sameDocument = reply && !reply->find("loaderId");
                           bool failed =
                               !reply || !reply->stringFor("errorText").value_or("").empty();
                           // A reply with a loaderId and no error falls through: the load then
                           // ends through the document's own events. In the other cases no
                           // document request will take the pending body, so it is recorded here
                           // for the host.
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

// Clears the browser's cookies and sets those of the storage again, so a cookie deleted from the
// storage disappears from the browser too. Both commands go over the page's session, and neither
// reply is waited for.
void ChromiumWebViewEngine::mirrorCookies() {
  Value::Array cookies;
  for (const HTTPCookie& c : HTTPCookieStorage::sharedHTTPCookieStorage().cookies()) {
    Dict d{{"name", Value(c.name)},
           {"value", Value(c.value)},
           {"path", Value(c.path)},
           {"secure", Value(c.secure)},
           {"httpOnly", Value(c.httpOnly)}};
    // A leading dot marks a cookie shared with subdomains; only such a cookie is sent with a
    // domain, which would otherwise widen a host-only one.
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

// Runs on the main thread with page_ set, since the posted task checks the engine pointer first.
// That task also holds the page, so dropping page_ in the crash case does not destroy it during
// the call.
void ChromiumWebViewEngine::onEvent(const std::string& method, const Value& params) {
  if (method == "Fetch.requestPaused") return documentPaused(params);
  if (method == "Page.frameRequestedNavigation") return navigationRequested(params);
  if (method == "Page.frameNavigated") {
    const Value* frame = params.find("frame");
    // Subframes navigate too, and the old document may still report; only the main frame, after
    // its request was answered, moves the load on.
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
    // The default context is the one the page's own scripts use; isolated worlds and subframes are
    // passed over.
    if (aux && text(*aux, "frameId") == page_->target && aux->find("isDefault") &&
        aux->find("isDefault")->asBool()) {
      // The same context under two names: evaluateScript() and the destroyed event use the unique
      // id, while binding calls carry the number.
      context_ = text(*context, "uniqueId");
      const Value* number = context->find("id");
      contextNumber_ = number ? number->asInteger() : -1;
    }
    return;
  }
  if (method == "Runtime.executionContextDestroyed") {
    // The notice for an old context may come after the new one is recorded, so only a matching id
    // clears it.
    if (text(params, "executionContextUniqueId") == context_) context_.clear();
    return;
  }
  if (method == "Runtime.executionContextsCleared") {
    context_.clear();
    return;
  }
  if (method == "Inspector.targetCrashed") {
    // The next load opens a new page.
    page_->browser->removeEventHandler(page_->session);
    page_->engine = nullptr;
    page_.reset();
    context_.clear();
    if (loading_) fail(NSError{"WebKitErrorDomain", 0, "The page's renderer ended"});
  }
}

// Decides whether the main frame's request belongs to a load started here or to the page itself.
// The first is answered with the fetched body, the second is refused and passed to the host, which
// may then call load().
void ChromiumWebViewEngine::documentPaused(const Value& params) {
  std::string requestId = text(params, "requestId");
  NSURLRequest request = requestFrom(params);
  std::string url = withoutFragment(request.url);
  // Finds the oldest entry for the URL. If the same URL is loaded in generations 5 and 6 and both
  // requests arrive, the first takes the entry of 5 and is refused, and the second takes that of 6
  // and is served.
  auto ours = std::find_if(navigations_.begin(), navigations_.end(),
                           [&](const auto& n) { return n.first == url; });
  if (ours != navigations_.end()) {
    bool current = ours->second == generation_ && pending_;
    navigations_.erase(ours);
    if (!current) return refuse(*page_->browser, page_->session, requestId);
    // Set before the answer is sent, so the frameNavigated event that follows is recognised as
    // this document's commit.
    document_ = Document::kAnswered;
    body_ = pending_->body;
    fulfil(*page_->browser, page_->session, requestId, pending_->status,
           responseHeaders(pending_->headers, pending_->contentType), pending_->body);
    pending_.reset();
    return;
  }
  // The page's own navigation: stopped here, decided and loaded by the web view.
  refuse(*page_->browser, page_->session, requestId);
  if (replacingDocument()) return;
  UIWebViewNavigationType type = UIWebViewNavigationTypeOther;
  // navigationRequested() stored the reason under the same fragment-free URL. It is used once, so
  // a later navigation to that URL does not inherit it: a link click recorded as "anchorClick"
  // gives LinkClicked here, and Other if no reason was recorded.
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

// Runs the script in the main frame's current context and waits for its value as text. A missing
// page, an exception, a timeout or a value other than a string, number or boolean gives an empty
// string, not nullopt.
std::optional<std::string> ChromiumWebViewEngine::evaluateScript(const std::string& script) {
  if (!page_ || context_.empty()) return std::string();
  auto reply = page_->browser->call(
      "Runtime.evaluate",
      Value(Dict{{"expression", Value(script)},
                 {"uniqueContextId", Value(context_)},
                 {"returnByValue", Value(true)},
                 {"silent", Value(true)},
                 {"timeout", Value(static_cast<int64_t>(kScriptTimeoutSeconds * 1000))}}),
      page_->session, kScriptTimeoutSeconds + 0.5);
  if (!reply || reply->find("exceptionDetails")) return std::string();
  const Value* result = reply->find("result");
  if (!result) return std::string();
  std::string type = text(*result, "type");
  const Value* value = result->find("value");
  if (type == "string" && value && value->isString()) return *value->string();
  // Takes the description because NaN and the infinities have no JSON value; 6 * 7 gives "42".
  if (type == "number") return text(*result, "description");
  if (type == "boolean" && value) return std::string(value->asBool() ? "true" : "false");
  return std::string();
}

std::optional<std::string> ChromiumWebViewEngine::snapshotPNG() {
  if (!page_) return std::nullopt;
  // The host's size may have changed since the load, and the picture must have the current one.
  applyViewport();
  auto reply = page_->browser->call("Page.captureScreenshot", Value(Dict{{"format", Value("png")}}),
                                    page_->session);
  if (!reply) return std::nullopt;
  auto data = reply->stringFor("data");
  return data ? unbase64(*data) : std::nullopt;
}

}  // namespace platform
