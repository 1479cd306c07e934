// The half-transparent loading overlay laid under the login page while it loads: a black box
// with curved corners, a small white spinner and a text, over the whole receiving view. One
// process-wide instance; a UIControl, so touches that land on it stop there.
//
// The class operations are the entry points (VMLoginLoadingView::loadIndicatorViewInView(view),
// VMLoginLoadingView::removeIndicatorView()); each forwards to the shared instance.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/UIKit.h"

class VMLoginLoadingView : public platform::UIControl {
 public:
  // Shown when no message (or an empty one) is set.
  static constexpr const char* kDefaultMessage = "正在加载...";

  // Made once, also under concurrent first calls; lives until exit. Main thread only after that.
  static std::shared_ptr<VMLoginLoadingView> sharedInstance();
  static void loadIndicatorViewWithMessage(std::optional<std::string> message);
  static void loadMessage(std::optional<std::string> message);
  // In the key window, or the first of the application's windows of a window subclass.
  static void loadIndicatorView();
  static void removeIndicatorView();
  static void loadIndicatorViewInView(const std::shared_ptr<platform::UIView>& view);

  // initWithFrame:parentView:
  VMLoginLoadingView(platform::CGRect frame, std::shared_ptr<platform::UIView> parentView);

  // Kept, and put into the label that exists at this moment.
  void setLoadingMessage(std::optional<std::string> message);
  const std::optional<std::string>& loadingMessage() const { return loadingMessage_; }
  std::optional<platform::UIColor> bgColor;
  std::shared_ptr<platform::UIView> parentView;  // kept; nothing reads it

  // Made on first use; the spinner and the label are dropped at removal, the box stays.
  std::shared_ptr<platform::UIView> mainView();
  std::shared_ptr<platform::UIActivityIndicatorView> indicatorView();
  std::shared_ptr<platform::UILabel> loadingLabel();
  bool hasIndicatorView() const { return indicatorView_ != nullptr; }
  bool hasLoadingLabel() const { return loadingLabel_ != nullptr; }

 private:
  void showInView(const std::shared_ptr<platform::UIView>& view);
  void showInChosenWindow();
  void hide();

  std::optional<std::string> loadingMessage_;
  std::shared_ptr<platform::UIActivityIndicatorView> indicatorView_;
  std::shared_ptr<platform::UIView> mainView_;
  std::shared_ptr<platform::UILabel> loadingLabel_;
};
