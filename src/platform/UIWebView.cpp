// What every engine shares lives here: the delegate's decisions, the notices, history, the current
// page and the trace. The engine only fetches; its reports arrive on the main run loop.
#include "platform/UIWebView.h"
#include "platform/UIApplication.h"

#include "platform/Log.h"
#include "platform/RunLoop.h"
#include "platform/Trace.h"
#include "platform/URLParts.h"

namespace platform {

namespace {

// The function-local static is built on first call and handed out by reference, so the setter and
// the finish report share one object. It stays empty until an observer is set.
std::function<void(UIWebView&)>& finishObserver() {
  static std::function<void(UIWebView&)> observer;
  return observer;
}

int nextSerial() {
  static int serial = 0;
  return ++serial;
}

}  // namespace

// The engine gets *this before generation_ and the history members below it exist, so its
// construction may keep the reference but must not report back through it.
UIWebView::UIWebView(CGRect frame)
    : UIView(frame),
      scrollView_(std::make_shared<UIScrollView>(CGRect{0, 0, frame.width, frame.height})),
      engine_(makeWebViewEngine(*this)),
      generation_(std::make_shared<uint64_t>(0)),
      serial_(nextSerial()) {}

void UIWebView::setFinishObserver(std::function<void(UIWebView&)> observer) {
  finishObserver() = std::move(observer);
}

UIWebView::~UIWebView() {
  engine_->stop();
  ++*generation_;
}

void UIWebView::loadRequest(const NSURLRequest& request) {
  startNavigation(request, UIWebViewNavigationTypeOther, std::nullopt);
}

void UIWebView::navigate(const std::string& url, UIWebViewNavigationType type) {
  startNavigation(NSURLRequest::requestWithURL(url), type, std::nullopt);
}

void UIWebView::reload() {
  // Passing index_ makes the response overwrite the current entry instead of adding one. current_
  // still has a body that the history entry may have dropped, so a reload sends it again.
  if (current_) startNavigation(*current_, UIWebViewNavigationTypeReload, index_);
}

void UIWebView::goBack() {
  // index_ itself moves only when the response arrives, so a refused or failed load leaves the
  // position alone.
  if (canGoBack()) goTo(index_ - 1);
}

void UIWebView::goForward() {
  if (canGoForward()) goTo(index_ + 1);
}

UIWebView::HistoryEntry UIWebView::historyEntry(const NSURLRequest& request) {
  // The limit is inclusive: a body of 65536 bytes is kept, one of 65537 is dropped.
  if (!request.HTTPBody || request.HTTPBody->size() <= kMaxHistoryBodyBytes) return {request};
  // A form's large upload would be kept for every entry; going back sends the address alone.
  HistoryEntry entry{request, request.HTTPBody->size()};
  entry.request.HTTPMethod = "GET";
  entry.request.HTTPBody.reset();
  entry.request.setValueForHTTPHeaderField(std::nullopt, "Content-Type");
  return entry;
}

void UIWebView::goTo(int historyIndex) {
  HistoryEntry& entry = history_[historyIndex];
  if (entry.droppedBodyBytes) {
    NSLog("web view: %s is sent again as a GET: its %zu-byte request body was not kept (over %zu)",
          traceURL(entry.request.url).c_str(), entry.droppedBodyBytes, kMaxHistoryBodyBytes);
    entry.droppedBodyBytes = 0;  // once per entry: from now on it is a GET
  }
  NSURLRequest request = entry.request;  // the delegate may change the history
  startNavigation(request, UIWebViewNavigationTypeBackForward, historyIndex);
}

void UIWebView::stopLoading() {
  engine_->stop();
  // Makes an unsupported-URL failure still queued on the run loop stale, so the delegate does not
  // hear of a load that was stopped.
  ++*generation_;
  loading_ = false;
}

void UIWebView::startNavigation(const NSURLRequest& request, UIWebViewNavigationType type,
                                std::optional<int> historyIndex) {
  auto self = weak_from_this().lock();  // the delegate may drop the view
  auto d = delegate();
  // A refusal returns before anything is touched: a load already in progress goes on, and the
  // generation and pendingIndex_ keep their values.
  if (d && !d->webViewShouldStartLoadWithRequest(*this, request, type)) return;
  engine_->stop();
  // Each start takes a new number. If this one is 5 and webViewDidStartLoad calls loadRequest, the
  // inner start makes it 6, and the outer call sees the difference and leaves the inner load
  // running.
  uint64_t generation = ++*generation_;
  pendingIndex_ = historyIndex;
  loading_ = true;
  if (d) d->webViewDidStartLoad(*this);
  if (*generation_ != generation) return;  // the notice started another load or stopped this one
  if (!isHTTPURL(request.url)) {
    // Never reaches the network; fails on the run loop like any other load.
    std::weak_ptr<UIView> weak = weak_from_this();
    std::weak_ptr<uint64_t> gen = generation_;
    RunLoop::main().post([weak, gen, generation] {
      auto view = std::static_pointer_cast<UIWebView>(weak.lock());
      auto g = gen.lock();
      if (view && g && *g == generation)
        view->engineDidFailLoad(NSError::urlError(NSURLErrorUnsupportedURL));
    });
    return;
  }
  trace("web-load", traceURL(request.url));
  engine_->load(request);
}

// Decides one redirect hop: an empty result lets it go on, an error ends it. The delegate is asked
// before the scheme is checked, so it also sees redirects to schemes that cannot be loaded.
std::optional<NSError> UIWebView::engineWillRedirect(const NSURLRequest& request,
                                                     const std::string& from) {
  auto self = weak_from_this().lock();
  auto d = delegate();
  redirectSource_ = from;
  bool allowed =
      !d || d->webViewShouldStartLoadWithRequest(*this, request, UIWebViewNavigationTypeOther);
  // Cleared on both outcomes; otherwise navigationSourceURL would keep naming this hop instead of
  // the current page.
  redirectSource_.reset();
  if (!allowed) return NSError{"WebKitErrorDomain", 102, "Frame load interrupted"};
  if (!isHTTPURL(request.url)) return NSError::urlError(NSURLErrorUnsupportedURL);
  trace("web-load", traceURL(request.url));
  return std::nullopt;
}

// The point where a navigation takes effect: the current page, status and history position change
// here, not when the load starts.
void UIWebView::engineDidReceiveResponse(const NSURLRequest& request, long statusCode) {
  current_ = request;
  status_ = statusCode;
  if (pendingIndex_ && *pendingIndex_ >= 0 && *pendingIndex_ < static_cast<int>(history_.size())) {
    index_ = *pendingIndex_;
    history_[index_] = historyEntry(request);
  } else {
    // A new page cuts off the forward entries: with five entries and index_ 2, three stay, the new
    // one is added and index_ becomes 3. On the first load index_ is -1, so the list is resized to
    // 0.
    history_.resize(index_ + 1);
    history_.push_back(historyEntry(request));
    // Dropping the oldest entry shifts the others down, which is why index_ is taken from the size
    // afterwards.
    if (history_.size() > kMaxHistoryEntries) history_.pop_front();
    index_ = static_cast<int>(history_.size()) - 1;
  }
  pendingIndex_.reset();
}

// State is updated before the delegate is told, so a load it starts from the notice is not marked
// finished on return. self keeps the view alive until the observer has run.
void UIWebView::engineDidFinishLoad(const std::string& body) {
  auto self = weak_from_this().lock();
  body_ = body;
  loading_ = false;
  // Lets an events feed wait until a page can take its next navigation.
  if (current_) trace("web-finish", traceURL(current_->url));
  ++finishedLoads_;
  if (auto d = delegate()) d->webViewDidFinishLoad(*this);
  if (finishObserver()) finishObserver()(*this);
}

void UIWebView::engineDidRequestNavigation(const NSURLRequest& request,
                                           UIWebViewNavigationType type) {
  startNavigation(request, type, std::nullopt);
}

void UIWebView::engineDidFailLoad(const NSError& error) {
  auto self = weak_from_this().lock();
  loading_ = false;
  // Without this, the index of a failed back or forward load would linger; current_ and the
  // history stay as they were.
  pendingIndex_.reset();
  if (auto d = delegate()) d->webViewDidFailLoadWithError(*this, error);
}

ScriptAnswer UIWebView::stringByEvaluatingJavaScriptFromString(
    const std::string& script, std::optional<std::string> traceText) {
  scripts_.push_back(script);
  trace("web-eval", traceField(traceText ? *traceText : script));
  // An empty optional from the engine means it has no answer of its own, and only then is the
  // handler asked.
  if (auto answer = engine_->evaluateScript(script)) return std::move(*answer);
  return scriptHandler_ ? scriptHandler_(script) : std::string();
}

namespace {

// Paints the tree in order, so the last shown web view met is the topmost.
void visit(const std::shared_ptr<UIView>& view, std::shared_ptr<UIWebView>& top) {
  if (!view || view->hidden) return;
  if (auto web = std::dynamic_pointer_cast<UIWebView>(view)) top = web;
  for (const auto& sub : view->subviews()) visit(sub, top);
}

}  // namespace

std::shared_ptr<UIWebView> frontWebView() {
  auto window = UIApplication::sharedApplication().keyWindow();
  if (!window || window->hidden) return nullptr;
  std::shared_ptr<UIWebView> top;
  visit(window, top);
  auto controller = window->rootViewController();
  if (controller) {
    auto root = controller->view();
    // A root view already in the window was met in its place; visiting it again would wrongly put
    // its web view above later siblings.
    if (root && !root->isDescendantOfView(window.get())) visit(root, top);
    // Goes from presenter to presented, so the last controller in the chain wins. view() loads a
    // view that does not exist yet.
    for (auto vc = controller->presentedViewController(); vc; vc = vc->presentedViewController())
      visit(vc->view(), top);
  }
  return top;
}

}  // namespace platform
