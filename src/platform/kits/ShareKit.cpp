// The result callback is taken out under the lock and run outside it, so a callback may show a
// new menu.
#include "platform/kits/ShareKit.h"

#include "platform/Trace.h"

namespace platform {

// Records what an application gives the sharing kit and keeps the result callback of the latest
// share menu. showShareActionSheet() stores the callback and deliverResult() later takes it out
// and runs it, at most once. The connect methods add the connectors against which handleOpenURL()
// judges a returned URL's scheme. One mutex guards all of this state, and the getters return
// copies taken under it.
ShareKit& ShareKit::shared() {
  static ShareKit kit;
  return kit;
}

// A later registration replaces the key, whereas the connect methods append, so connecting twice
// leaves two entries.
void ShareKit::registerApp(const std::string& appKey) {
  std::lock_guard<std::mutex> lock(mutex_);
  appKey_ = appKey;
}

void ShareKit::connectSinaWeibo(const std::string& appKey, const std::string& appSecret,
                                const std::string& redirectURL) {
  std::lock_guard<std::mutex> lock(mutex_);
  connectors_.push_back({"SinaWeibo", appKey, appSecret, redirectURL});
}

void ShareKit::connectWeChatSession(const std::string& appId, const std::string& appSecret) {
  std::lock_guard<std::mutex> lock(mutex_);
  connectors_.push_back({"WeChatSession", appId, appSecret, std::nullopt});
}

void ShareKit::connectWeChatTimeline(const std::string& appId, const std::string& appSecret) {
  std::lock_guard<std::mutex> lock(mutex_);
  connectors_.push_back({"WeChatTimeline", appId, appSecret, std::nullopt});
}

// Takes no lock itself: both handleOpenURL() overloads already hold the mutex, which is not
// recursive, so locking again here would break them.
bool ShareKit::ownsScheme(const std::string& url) const {
  auto colon = url.find(':');
  if (colon == std::string::npos || colon == 0) return false;
  std::string scheme = url.substr(0, colon);
  for (const auto& c : connectors_) {
    // Without this skip, a Weibo connector with an empty key would own the bare scheme "wb".
    if (c.appKey.empty()) continue;
    // A Weibo key "123" owns the scheme "wb123", while a WeChat identifier is the scheme as it
    // stands. The comparison is exact, including letter case.
    std::string own = c.platform == "SinaWeibo" ? "wb" + c.appKey : c.appKey;
    if (scheme == own) return true;
  }
  return false;
}

bool ShareKit::handleOpenURL(const std::string& url, std::weak_ptr<WeChatApiDelegate> wxDelegate) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The URL is recorded whether or not a connector owns it. The delegate is neither kept nor
  // called; only whether it was alive at this moment is noted.
  urls_.push_back({url, false, std::nullopt, Value(), !wxDelegate.expired()});
  return ownsScheme(url);
}

bool ShareKit::handleOpenURL(const std::string& url, const Text& sourceApplication,
                             const Value& annotation, std::weak_ptr<WeChatApiDelegate> wxDelegate) {
  std::lock_guard<std::mutex> lock(mutex_);
  urls_.push_back({url, true, sourceApplication, annotation, !wxDelegate.expired()});
  return ownsScheme(url);
}

// Only the path is stored; the file is not opened, so a missing path or file goes unnoticed here.
std::shared_ptr<ShareKit::Image> ShareKit::imageWithFilePath(const Text& path) {
  return std::make_shared<Image>(Image{path});
}

std::shared_ptr<ShareKit::Content> ShareKit::content(Text content, Text defaultContent,
                                                     std::shared_ptr<Image> image, Text title,
                                                     Text url, Text description, int mediaType) {
  return std::make_shared<Content>(Content{std::move(content), std::move(defaultContent),
                                           std::move(image), std::move(title), std::move(url),
                                           std::move(description), mediaType});
}

std::shared_ptr<ShareKit::Container> ShareKit::container() {
  return std::make_shared<Container>();
}

void ShareKit::showShareActionSheet(std::shared_ptr<Container> container, bool hasShareList,
                                    std::shared_ptr<Content> content, bool statusBarTips,
                                    bool hasAuthOptions, bool hasShareOptions, ResultBlock result) {
  // Copied before the content pointer is moved into the menu record, because the trace below still
  // needs both texts. Absent content or fields are traced as empty text.
  std::string title, url;
  if (content) {
    title = content->title.value_or("");
    url = content->url.value_or("");
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    menus_.push_back({std::move(container), hasShareList, std::move(content), statusBarTips,
                      hasAuthOptions, hasShareOptions});
    pending_ = std::move(result);
  }
  // Traced after the menu is stored and the lock released, so whoever reacts to the trace line
  // with a result finds the menu waiting.
  trace("share", traceField(title) + "|" + traceURL(url));
}

bool ShareKit::deliverResult(ShareResponseState state, const ShareError* error) {
  ResultBlock callback;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!pending_) return false;
    callback = std::move(pending_);
    // Emptied explicitly, since a moved-from std::function may still test as set and a second
    // report would then be accepted.
    pending_ = nullptr;
  }
  // The error pointer is passed on as received, and is null when the caller gave none.
  callback(state, error);
  return true;
}

// A menu shown with an empty result block does not count as pending.
bool ShareKit::hasPendingMenu() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<bool>(pending_);
}

std::optional<std::string> ShareKit::registeredAppKey() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return appKey_;
}

std::vector<ShareKit::Connector> ShareKit::connectors() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return connectors_;
}

std::vector<ShareKit::HandedURL> ShareKit::handedURLs() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return urls_;
}

// The list is a copy, but its entries share their Container and Content objects with the kit's
// record and the application, so a later change to a content shows here too.
std::vector<ShareKit::ShownMenu> ShareKit::shownMenus() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return menus_;
}

// A waiting callback is dropped without being called, so its menu never reports.
void ShareKit::reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  appKey_.reset();
  connectors_.clear();
  urls_.clear();
  menus_.clear();
  pending_ = nullptr;
}

}  // namespace platform
