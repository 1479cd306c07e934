// The seam between a web view and the engine that loads and runs its pages. UIWebView keeps what
// every engine shares (the delegate's navigation decisions, load notices, history, the current
// page, the trace); an engine only fetches and shows. makeWebViewEngine is the one place that
// chooses the engine, by the setting "webview.engine": "headless" (the default: pages are fetched
// through the HTTP engine and run no script) or "chromium" (pages fetched the same way, then shown
// and run by a real browser: ChromiumWebViewEngine.h).
#pragma once

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/NSURLRequest.h"

namespace platform {

enum UIWebViewNavigationType {
  UIWebViewNavigationTypeLinkClicked = 0,
  UIWebViewNavigationTypeFormSubmitted = 1,
  UIWebViewNavigationTypeBackForward = 2,
  UIWebViewNavigationTypeReload = 3,
  UIWebViewNavigationTypeFormResubmitted = 4,
  UIWebViewNavigationTypeOther = 5
};

// A page's answer to a script. The script is on its way to the page once this exists; the answer
// is waited for (as long as the engine allows) only when it is read, so that a caller that drops
// it, as the bridge drops its replies' answers, does not hold its thread. Read on the thread that
// made it.
class ScriptAnswer {
 public:
  // An answer still to come, as an engine gives it.
  class Pending {
   public:
    // Without a wait() before it: nobody reads the answer.
    virtual ~Pending() = default;
    virtual std::string wait() = 0;
  };

  ScriptAnswer(std::string text = {}) : text_(std::move(text)) {}
  ScriptAnswer(const char* text) : text_(text) {}
  explicit ScriptAnswer(std::unique_ptr<Pending> pending) : pending_(std::move(pending)) {}

  const std::string& text() const;
  operator std::string() const { return text(); }
  friend bool operator==(const ScriptAnswer& a, std::string_view b) { return a.text() == b; }
  friend std::ostream& operator<<(std::ostream& out, const ScriptAnswer& a);

 private:
  mutable std::optional<std::string> text_;
  mutable std::unique_ptr<Pending> pending_;
};

// What an engine reports to its web view; every call on the main thread.
class WebViewEngineHost {
 public:
  virtual ~WebViewEngineHost() = default;
  // The load in progress is redirected from `from` to `request`. Empty: follow it; else the load
  // fails with the error returned.
  virtual std::optional<NSError> engineWillRedirect(const NSURLRequest& request,
                                                    const std::string& from) = 0;
  // The main frame's response arrived; `request` is the one it answers (after redirects).
  virtual void engineDidReceiveResponse(const NSURLRequest& request, long statusCode) = 0;
  virtual void engineDidFinishLoad(const std::string& body) = 0;
  virtual void engineDidFailLoad(const NSError& error) = 0;
  // The page itself navigates its main frame (a link, a form, a script setting location), to a
  // URL of any scheme; the engine has not followed it: the web view decides and loads.
  virtual void engineDidRequestNavigation(const NSURLRequest& /*request*/,
                                          UIWebViewNavigationType /*type*/) {}
  // The size the page is laid out and shown at (the web view's frame), in points.
  virtual std::pair<double, double> engineViewportSize() const { return {0, 0}; }
};

class WebViewEngine {
 public:
  virtual ~WebViewEngine() = default;
  virtual const char* name() const = 0;
  // Loads an http or https request its web view has allowed, ending any load in progress.
  virtual void load(const NSURLRequest& request) = 0;
  // Ends the load in progress without a report.
  virtual void stop() = 0;
  // Runs a script in the page, in the order asked; its answer. Empty when the engine runs no page
  // script.
  virtual std::optional<ScriptAnswer> evaluateScript(const std::string& script) = 0;
  // What the page shows, as a PNG at the viewport's size; empty when the engine shows nothing.
  virtual std::optional<std::string> snapshotPNG() { return std::nullopt; }
};

// The engine "webview.engine" names; an unknown name gets the headless one.
std::unique_ptr<WebViewEngine> makeWebViewEngine(WebViewEngineHost& host);

}  // namespace platform
