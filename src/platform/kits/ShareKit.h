// Stand-in for the social-sharing kit with its Sina Weibo and WeChat connectors. It records what
// it is given: the registration, the connectors, the URLs handed back by other apps, the images
// and contents it makes and the share menus it shows. A shown menu is traced
// "share TITLE|URL" and waits for the host's "share-result" event (KitEvents.h), whose state goes
// to the menu's result callback on the calling thread.
//
// A URL hand-back is answered YES when the URL's scheme is one a connector owns: "wb" and the
// Weibo application key, or the WeChat application identifier.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/Value.h"

namespace platform {

// The WeChat client kit's delegate, named by the application when it hands a URL back.
class WeChatApiDelegate {
 public:
  virtual ~WeChatApiDelegate() = default;
};

enum class ShareResponseState { Begin, Success, Fail, Cancel };

struct ShareError {
  long code = 0;
  std::string description;
};

class ShareKit {
 public:
  using Text = std::optional<std::string>;
  // The share menu's result: the state, and for a failure its error.
  using ResultBlock = std::function<void(ShareResponseState state, const ShareError* error)>;

  struct Image {
    Text path;
  };
  struct Content {
    Text content;
    Text defaultContent;
    std::shared_ptr<Image> image;
    Text title;
    Text url;
    Text description;
    int mediaType = 0;
  };
  struct Container {};
  struct Connector {
    std::string platform;  // "SinaWeibo", "WeChatSession" or "WeChatTimeline"
    std::string appKey;
    std::string appSecret;
    Text redirectURL;  // Weibo only
  };
  struct HandedURL {
    std::string url;
    bool withSource = false;  // which of the two hand-backs
    Text sourceApplication;
    Value annotation;
    bool hadWeChatDelegate = false;
  };
  struct ShownMenu {
    std::shared_ptr<Container> container;
    bool hadShareList = false;
    std::shared_ptr<Content> content;
    bool statusBarTips = false;
    bool hadAuthOptions = false;
    bool hadShareOptions = false;
  };

  static ShareKit& shared();

  void registerApp(const std::string& appKey);
  void connectSinaWeibo(const std::string& appKey, const std::string& appSecret,
                        const std::string& redirectURL);
  void connectWeChatSession(const std::string& appId, const std::string& appSecret);
  void connectWeChatTimeline(const std::string& appId, const std::string& appSecret);

  bool handleOpenURL(const std::string& url, std::weak_ptr<WeChatApiDelegate> wxDelegate);
  bool handleOpenURL(const std::string& url, const Text& sourceApplication, const Value& annotation,
                     std::weak_ptr<WeChatApiDelegate> wxDelegate);

  std::shared_ptr<Image> imageWithFilePath(const Text& path);
  std::shared_ptr<Content> content(Text content, Text defaultContent, std::shared_ptr<Image> image,
                                   Text title, Text url, Text description, int mediaType);
  std::shared_ptr<Container> container();
  // The share list and the two option sets are recorded only as present or absent. A menu shown
  // while another waits replaces it; the earlier one never reports.
  void showShareActionSheet(std::shared_ptr<Container> container, bool hasShareList,
                            std::shared_ptr<Content> content, bool statusBarTips,
                            bool hasAuthOptions, bool hasShareOptions, ResultBlock result);

  // The kit's report for the menu waiting for one. False when none waits.
  bool deliverResult(ShareResponseState state, const ShareError* error = nullptr);
  bool hasPendingMenu() const;

  // What the kit was given, in order.
  std::optional<std::string> registeredAppKey() const;
  std::vector<Connector> connectors() const;
  std::vector<HandedURL> handedURLs() const;
  std::vector<ShownMenu> shownMenus() const;
  void reset();

 private:
  bool ownsScheme(const std::string& url) const;  // under the lock

  mutable std::mutex mutex_;
  std::optional<std::string> appKey_;
  std::vector<Connector> connectors_;
  std::vector<HandedURL> urls_;
  std::vector<ShownMenu> menus_;
  ResultBlock pending_;
};

}  // namespace platform
