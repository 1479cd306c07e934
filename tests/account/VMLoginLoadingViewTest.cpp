// The loading overlay: geometry and look in the receiving view, the message, removal and the
// next showing, and the window it picks.
#include <gtest/gtest.h>

#include "account/VMLoginLoadingView.h"

namespace {

using platform::CGPoint;
using platform::CGRect;
using platform::UIColor;

class VMLoginLoadingViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Hidden first, because a message set while the overlay is shown goes straight into the
    // visible label.
    VMLoginLoadingView::removeIndicatorView();
    overlay = VMLoginLoadingView::sharedInstance();
    // With no colour set, the next showing falls back to a clear background.
    overlay->bgColor.reset();
    VMLoginLoadingView::loadMessage(std::nullopt);
    platform::UIApplication::sharedApplication().reset();
  }
  void TearDown() override {
    VMLoginLoadingView::removeIndicatorView();
    platform::UIApplication::sharedApplication().reset();
  }
  std::shared_ptr<VMLoginLoadingView> overlay;
};

// Differs from UIWindow in type alone, which is what the window choice depends on.
class CustomWindow : public platform::UIWindow {
 public:
  using UIWindow::UIWindow;
};

TEST_F(VMLoginLoadingViewTest, ShownOverTheWholeViewWithBoxSpinnerAndDefaultText) {
  auto view = std::make_shared<platform::UIView>(CGRect{10, 20, 320, 480});
  VMLoginLoadingView::loadIndicatorViewInView(view);

  ASSERT_EQ(overlay->superview(), view);
  EXPECT_EQ(overlay->frame(), (CGRect{0, 0, 320, 480}));
  EXPECT_EQ(overlay->alpha, 0.5);
  EXPECT_EQ(overlay->backgroundColor, UIColor::clearColor());

  auto box = overlay->mainView();
  auto label = overlay->loadingLabel();
  auto spinner = overlay->indicatorView();
  ASSERT_EQ(overlay->subviews().size(), 3u);
  EXPECT_EQ(overlay->subviews()[0], box);
  EXPECT_EQ(overlay->subviews()[1], label);
  EXPECT_EQ(overlay->subviews()[2], spinner) << "the spinner lies on top";

  EXPECT_EQ(box->frame(), (CGRect{100, 200, 120, 120}));  // centre (160, 260)
  EXPECT_EQ(box->backgroundColor, UIColor::blackColor());
  EXPECT_EQ(box->layer().cornerRadius, 5);
  EXPECT_TRUE(box->layer().masksToBounds);
  EXPECT_EQ(spinner->frame(), (CGRect{135, 215, 50, 50}));  // centre (160, 240)
  EXPECT_EQ(spinner->activityIndicatorViewStyle, platform::UIActivityIndicatorViewStyleWhite);
  EXPECT_TRUE(spinner->isAnimating());
  EXPECT_EQ(label->frame(), (CGRect{100, 255, 120, 50}));  // centre (160, 280)
  EXPECT_EQ(label->text, "正在加载...");
  EXPECT_EQ(label->textColor, UIColor::whiteColor());
  EXPECT_EQ(label->textAlignment, platform::NSTextAlignmentCenter);
  EXPECT_EQ(label->backgroundColor, UIColor::clearColor());
  EXPECT_EQ(label->alpha, 1);
}

TEST_F(VMLoginLoadingViewTest, MessagesAndBackground) {
  auto view = std::make_shared<platform::UIView>(CGRect{0, 0, 200, 100});
  VMLoginLoadingView::loadMessage("");
  VMLoginLoadingView::loadIndicatorViewInView(view);
  EXPECT_EQ(overlay->loadingLabel()->text, "正在加载...");
  // A message set while shown goes into the label at once.
  VMLoginLoadingView::loadMessage("请稍候");
  EXPECT_EQ(overlay->loadingLabel()->text, "请稍候");
  VMLoginLoadingView::removeIndicatorView();

  VMLoginLoadingView::loadMessage("登录中");
  overlay->bgColor = UIColor::redColor();
  VMLoginLoadingView::loadIndicatorViewInView(view);
  EXPECT_EQ(overlay->loadingLabel()->text, "登录中");
  EXPECT_EQ(overlay->backgroundColor, UIColor::redColor());
}

TEST_F(VMLoginLoadingViewTest, RemovalDropsSpinnerAndLabelAndKeepsTheBox) {
  auto first = std::make_shared<platform::UIView>(CGRect{0, 0, 320, 480});
  VMLoginLoadingView::loadIndicatorViewInView(first);
  auto box = overlay->mainView();
  std::weak_ptr<platform::UIActivityIndicatorView> spinner = overlay->indicatorView();
  std::weak_ptr<platform::UILabel> label = overlay->loadingLabel();

  VMLoginLoadingView::removeIndicatorView();
  EXPECT_EQ(overlay->superview(), nullptr);
  EXPECT_TRUE(first->subviews().empty());
  EXPECT_FALSE(overlay->hasIndicatorView() || overlay->hasLoadingLabel());
  EXPECT_TRUE(spinner.expired() && label.expired());
  ASSERT_EQ(overlay->subviews().size(), 1u);
  EXPECT_EQ(overlay->subviews()[0], box);
  VMLoginLoadingView::removeIndicatorView();  // while hidden: nothing to do

  // Showing while shown moves the overlay with the new geometry.
  auto second = std::make_shared<platform::UIView>(CGRect{0, 0, 480, 320});
  VMLoginLoadingView::loadIndicatorViewInView(first);
  VMLoginLoadingView::loadIndicatorViewInView(second);
  EXPECT_TRUE(first->subviews().empty());
  EXPECT_EQ(overlay->superview(), second);
  EXPECT_EQ(overlay->frame(), (CGRect{0, 0, 480, 320}));
  EXPECT_EQ(overlay->mainView(), box);
  EXPECT_EQ(overlay->subviews().size(), 3u);
  EXPECT_EQ(overlay->indicatorView()->center(), (CGPoint{240, 160}));
}

TEST_F(VMLoginLoadingViewTest, PicksTheFirstWindowOfAWindowSubclassElseTheKeyWindow) {
  auto& app = platform::UIApplication::sharedApplication();
  auto key = std::make_shared<platform::UIWindow>(CGRect{0, 0, 320, 480});
  app.setKeyWindow(key);
  VMLoginLoadingView::loadIndicatorView();
  EXPECT_EQ(overlay->superview(), key);

  auto plain = std::make_shared<platform::UIWindow>(CGRect{0, 0, 10, 10});
  auto custom = std::make_shared<CustomWindow>(CGRect{0, 0, 300, 400});
  auto later = std::make_shared<CustomWindow>(CGRect{0, 0, 30, 40});
  app.addWindow(plain);
  app.addWindow(custom);
  app.addWindow(later);
  VMLoginLoadingView::loadIndicatorViewWithMessage("x");
  EXPECT_EQ(overlay->superview(), custom);
  EXPECT_EQ(overlay->frame(), (CGRect{0, 0, 300, 400}));
  EXPECT_EQ(overlay->loadingLabel()->text, "x");
}

}  // namespace
