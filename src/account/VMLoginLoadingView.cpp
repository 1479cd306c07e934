// Showing while shown moves the overlay into the new view with the new geometry.
#include "account/VMLoginLoadingView.h"

#include <typeinfo>

using platform::CGPoint;
using platform::CGRect;
using platform::UIColor;

// Shows one shared overlay in a window or a given view and takes it away again. The static calls
// all forward to the instance made here; both ways of showing end in showInView, which sizes the
// overlay, has the lazy accessors build the parts and stacks them. The message lives apart from
// the label, so it can be set before the overlay is shown and outlasts a removal. hide drops the
// spinner and the label, and the next showing makes new ones.
std::shared_ptr<VMLoginLoadingView> VMLoginLoadingView::sharedInstance() {
  static const std::shared_ptr<VMLoginLoadingView> instance =
      std::make_shared<VMLoginLoadingView>(CGRect{}, nullptr);
  return instance;
}

void VMLoginLoadingView::loadIndicatorViewWithMessage(std::optional<std::string> message) {
  auto self = sharedInstance();
  // Stored before showing, because showInView reads the message when it fills the label.
  self->setLoadingMessage(std::move(message));
  self->showInChosenWindow();
}

void VMLoginLoadingView::loadMessage(std::optional<std::string> message) {
  sharedInstance()->setLoadingMessage(std::move(message));
}

void VMLoginLoadingView::loadIndicatorView() {
  sharedInstance()->showInChosenWindow();
}

void VMLoginLoadingView::removeIndicatorView() {
  sharedInstance()->hide();
}

void VMLoginLoadingView::loadIndicatorViewInView(const std::shared_ptr<platform::UIView>& view) {
  sharedInstance()->showInView(view);
}

VMLoginLoadingView::VMLoginLoadingView(CGRect frame, std::shared_ptr<platform::UIView> parent)
    : UIControl(frame), parentView(std::move(parent)) {}

void VMLoginLoadingView::setLoadingMessage(std::optional<std::string> message) {
  loadingMessage_ = std::move(message);
  // A cleared message blanks a label that already exists; the default text comes in only at the
  // next showing.
  if (loadingLabel_) loadingLabel_->text = loadingMessage_.value_or("");
}

std::shared_ptr<platform::UIView> VMLoginLoadingView::mainView() {
  if (!mainView_) {
    mainView_ = std::make_shared<platform::UIView>(CGRect{0, 0, 120, 120});
    mainView_->backgroundColor = UIColor::blackColor();
    mainView_->layer().cornerRadius = 5;
    mainView_->layer().masksToBounds = true;
  }
  return mainView_;
}

std::shared_ptr<platform::UIActivityIndicatorView> VMLoginLoadingView::indicatorView() {
  if (!indicatorView_) {
    indicatorView_ = std::make_shared<platform::UIActivityIndicatorView>(
        platform::UIActivityIndicatorViewStyleWhite);
    indicatorView_->setFrame({0, 0, 50, 50});
  }
  return indicatorView_;
}

std::shared_ptr<platform::UILabel> VMLoginLoadingView::loadingLabel() {
  if (!loadingLabel_) {
    loadingLabel_ = std::make_shared<platform::UILabel>(CGRect{0, 0, 120, 50});
    loadingLabel_->textColor = UIColor::whiteColor();
    loadingLabel_->textAlignment = platform::NSTextAlignmentCenter;
    loadingLabel_->backgroundColor = UIColor::clearColor();
    loadingLabel_->alpha = 1;
  }
  return loadingLabel_;
}

// The parts are centred on one vertical line. In a 320 by 480 view the box covers y 200 to 320,
// the spinner 215 to 265 and the label 255 to 305. A null view leaves everything as it was.
void VMLoginLoadingView::showInView(const std::shared_ptr<platform::UIView>& view) {
  if (!view) return;
  backgroundColor = bgColor.value_or(UIColor::clearColor());
  alpha = 0.5;
  // Bounds, not frame: the overlay becomes a child of the view, so its frame is in the view's own
  // coordinates.
  CGRect b = view->bounds();
  setFrame(b);
  double w = b.width, h = b.height;
  // These three accessor calls create the parts if needed; the lines below rely on that when they
  // use the members directly.
  indicatorView()->setCenter(CGPoint{w / 2, h / 2});
  mainView()->setCenter(CGPoint{w / 2, h / 2 + 20});
  loadingLabel()->setCenter(CGPoint{w / 2, h / 2 + 40});
  loadingLabel_->text =
      loadingMessage_ && !loadingMessage_->empty() ? *loadingMessage_ : kDefaultMessage;
  view->addSubview(shared_from_this());
  // Later subviews are drawn on top, so the box goes in first and stays behind the text and the
  // spinner.
  addSubview(mainView_);
  addSubview(loadingLabel_);
  addSubview(indicatorView_);
  indicatorView_->startAnimating();
}

void VMLoginLoadingView::showInChosenWindow() {
  auto& app = platform::UIApplication::sharedApplication();
  // Stays the choice when the loop finds no subclass; with no key window either, showInView
  // receives null and does nothing.
  std::shared_ptr<platform::UIWindow> window = app.keyWindow();
  for (const auto& w : app.windows()) {
    if (!w) continue;
    // Only the exact plain window class is passed over; any subclass is taken.
    const platform::UIWindow& candidate = *w;
    if (typeid(candidate) != typeid(platform::UIWindow)) {
      window = w;
      break;
    }
  }
  showInView(window);
}

// Can be called when nothing is shown, since both parts are tested first. The message is kept, so
// a later loadIndicatorView shows it again.
void VMLoginLoadingView::hide() {
  if (indicatorView_) {
    indicatorView_->stopAnimating();
    indicatorView_->removeFromSuperview();
    indicatorView_.reset();
  }
  if (loadingLabel_) {
    loadingLabel_->removeFromSuperview();
    loadingLabel_.reset();
  }
  removeFromSuperview();
}
