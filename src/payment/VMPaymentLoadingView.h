// The payment loading overlay: one shared translucent view over the whole key window, a black
// 120 x 120 box with a spinning indicator and a one-line message. While shown it takes every
// touch in the window.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/UIKit.h"

class VMPaymentLoadingView : public platform::UIView {
 public:
  static std::shared_ptr<VMPaymentLoadingView> sharedInstance();

  // Class operations on the shared instance.
  static void loadIndicatorView();
  static void showLoadingMessage(const std::string& message);
  static void removeIndicatorView();

  VMPaymentLoadingView() = default;
  VMPaymentLoadingView(platform::CGRect frame, std::shared_ptr<platform::UIView> parentView)
      : UIView(frame), parentView_(std::move(parentView)) {}

  // Shows the overlay in the key window (again: to the front, set up anew).
  void showIndicatorView();
  // Hides it; harmless when it is not shown.
  void hideIndicatorView();
  bool isShown() const { return superview() != nullptr; }

  // The overlay answers every point itself.
  std::shared_ptr<platform::UIView> hitTest(platform::CGPoint p,
                                            const platform::UIEvent* event) override;

  const std::optional<platform::UIColor>& bgColor() const { return bgColor_; }
  void setBgColor(std::optional<platform::UIColor> c) { bgColor_ = std::move(c); }
  const std::optional<std::string>& loadingMessage() const { return loadingMessage_; }
  // Also puts the message into the label when one exists.
  void setLoadingMessage(std::optional<std::string> message);
  std::shared_ptr<platform::UIActivityIndicatorView> indicatorView();
  std::shared_ptr<platform::UIView> mainView();
  std::shared_ptr<platform::UILabel> loadingLabel();
  const std::shared_ptr<platform::UIView>& parentView() const { return parentView_; }
  // The current indicator and label without making them (none while hidden).
  bool hasIndicatorView() const { return indicatorView_ != nullptr; }
  bool hasLoadingLabel() const { return loadingLabel_ != nullptr; }

 private:
  std::optional<platform::UIColor> bgColor_;
  std::optional<std::string> loadingMessage_;
  std::shared_ptr<platform::UIActivityIndicatorView> indicatorView_;
  std::shared_ptr<platform::UIView> parentView_;
  std::shared_ptr<platform::UIView> mainView_;
  std::shared_ptr<platform::UILabel> loadingLabel_;
};
