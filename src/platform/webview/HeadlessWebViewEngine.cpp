/*
 * Turns one page fetch into host reports: each redirect is put to the host for a verdict, and a
 * finished page becomes a response notice, then a finish notice.
 */
#include "platform/webview/HeadlessWebViewEngine.h"

namespace platform {

HeadlessWebViewEngine::HeadlessWebViewEngine(WebViewEngineHost& host)
    : host_(host),
      fetch_({
          [this](const NSURLRequest& next, const std::string& from) {
            return host_.engineWillRedirect(next, from);
          },
          [this](FetchedPage page) {
            host_.engineDidReceiveResponse(page.request, page.status);
            host_.engineDidFinishLoad(page.body);
          },
          [this](const NSError& error) { host_.engineDidFailLoad(error); },
      }) {}

}  // namespace platform
