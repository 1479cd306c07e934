// Indicator and label are dropped when the overlay hides, so each showing starts with new ones;
// the box stays for the overlay's life.
#include "payment/VMPaymentLoadingView.h"

using platform::CGPoint;
using platform::CGRect;

// One shared overlay does the work, and the class operations only forward to it. Showing makes the
// missing parts, centres them and attaches the overlay to the key window; hiding detaches it. The
// message is kept apart from the label, so it may be set before or during a showing and outlives
// both.
std::shared_ptr<VMPaymentLoadingView> VMPaymentLoadingView::sharedInstance() {
  static std::shared_ptr<VMPaymentLoadingView> view = std::make_shared<VMPaymentLoadingView>();
  return view;
}

void VMPaymentLoadingView::loadIndicatorView() {
  sharedInstance()->showIndicatorView();
}
void VMPaymentLoadingView::showLoadingMessage(const std::string& message) {
  sharedInstance()->setLoadingMessage(message);
}
void VMPaymentLoadingView::removeIndicatorView() {
  sharedInstance()->hideIndicatorView();
}

void VMPaymentLoadingView::setLoadingMessage(std::optional<std::string> message) {
  loadingMessage_ = std::move(message);
  // Without a label the message waits for showIndicatorView. Clearing it during a showing blanks
  // the label; the default text comes back only at the next showing.
  if (loadingLabel_) loadingLabel_->text = loadingMessage_.value_or("");
}

std::shared_ptr<platform::UIActivityIndicatorView> VMPaymentLoadingView::indicatorView() {
  if (!indicatorView_) {
    indicatorView_ = std::make_shared<platform::UIActivityIndicatorView>(
        platform::UIActivityIndicatorViewStyleWhite);
    // Only the size lasts, since showIndicatorView moves the centre.
    indicatorView_->setFrame({0, 0, 50, 50});
  }
  return indicatorView_;
}

std::shared_ptr<platform::UIView> VMPaymentLoadingView::mainView() {
  if (!mainView_) {
    mainView_ = std::make_shared<platform::UIView>(CGRect{0, 0, 120, 120});
    mainView_->backgroundColor = platform::UIColor::blackColor();
    mainView_->layer().cornerRadius = 5;
    mainView_->layer().masksToBounds = true;
  }
  return mainView_;
}

std::shared_ptr<platform::UILabel> VMPaymentLoadingView::loadingLabel() {
  if (!loadingLabel_) {
    loadingLabel_ = std::make_shared<platform::UILabel>(CGRect{0, 0, 120, 50});
    loadingLabel_->textColor = platform::UIColor::whiteColor();
    loadingLabel_->backgroundColor = platform::UIColor::clearColor();
    loadingLabel_->textAlignment = platform::NSTextAlignmentCenter;
    loadingLabel_->alpha = 1;
  }
  return loadingLabel_;
}

void VMPaymentLoadingView::showIndicatorView() {
  auto window = platform::UIApplication::sharedApplication().keyWindow();
  // Without a key window the request is dropped, before any part is made or changed.
  if (!window) return;
  backgroundColor = bgColor_.value_or(platform::UIColor::clearColor());
  // A view's alpha also applies to its subviews, so the box and text are translucent too.
  alpha = 0.5;
  CGRect bounds = window->bounds();
  setFrame(bounds);
  double w = bounds.width, h = bounds.height;
  auto indicator = indicatorView();
  auto box = mainView();
  auto label = loadingLabel();
  indicator->setCenter({w / 2, h / 2});
  // In a 320 x 480 window the box is centred at (160, 260) and covers y 200 to 320. The indicator
  // covers 215 to 265 and the label 255 to 305, so both lie within it.
  box->setCenter({w / 2, h / 2 + 20});
  label->setCenter({w / 2, h / 2 + 40});
  label->text = loadingMessage_ && !loadingMessage_->empty() ? *loadingMessage_ : "正在加载";
  // addSubview moves a view already in the tree to the front.
  window->addSubview(shared_from_this());
  // The box goes in first because later siblings are drawn above it; added last, it would cover
  // the text and indicator.
  addSubview(box);
  addSubview(label);
  addSubview(indicator);
  indicator->startAnimating();
}

void VMPaymentLoadingView::hideIndicatorView() {
  if (indicatorView_) {
    indicatorView_->stopAnimating();
    indicatorView_->removeFromSuperview();
    indicatorView_.reset();
  }
  if (loadingLabel_) {
    loadingLabel_->removeFromSuperview();
    loadingLabel_.reset();
  }
  // The box stays attached to the overlay and the message is kept, so the next showing repeats
  // that message unless it is changed.
  removeFromSuperview();
}

std::shared_ptr<platform::UIView> VMPaymentLoadingView::hitTest(CGPoint, const platform::UIEvent*) {
  return shared_from_this();
}
