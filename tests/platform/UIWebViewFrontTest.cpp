// Which web view is in front: the topmost shown one of the key window, presented controllers
// above their presenters.
#include <gtest/gtest.h>

#include <memory>

#include "platform/UIKit.h"
#include "platform/UIWebView.h"

using namespace platform;

namespace {

TEST(UIWebViewFrontTest, TopmostShownWebViewOfTheKeyWindow) {
  auto& app = UIApplication::sharedApplication();
  app.reset();
  EXPECT_EQ(frontWebView(), nullptr);  // no key window

  auto window = std::make_shared<UIWindow>(CGRect{0, 0, 320, 480});
  auto root = std::make_shared<UIViewController>();
  auto rootView = std::make_shared<UIView>(CGRect{0, 0, 320, 480});
  root->setView(rootView);
  window->setRootViewController(root);
  window->addSubview(rootView);
  window->makeKeyAndVisible();
  EXPECT_EQ(frontWebView(), nullptr);

  auto first = std::make_shared<UIWebView>();
  auto second = std::make_shared<UIWebView>();
  auto holder = std::make_shared<UIView>();
  rootView->addSubview(first);
  rootView->addSubview(holder);
  holder->addSubview(second);
  EXPECT_EQ(frontWebView(), second);  // later subviews above earlier ones, at any depth
  rootView->bringSubviewToFront(first);
  EXPECT_EQ(frontWebView(), first);
  first->hidden = true;
  EXPECT_EQ(frontWebView(), second);

  // A presented controller's web view is above everything of its presenter.
  auto presented = std::make_shared<UIViewController>();
  auto page = std::make_shared<UIView>();
  auto payment = std::make_shared<UIWebView>();
  page->addSubview(payment);
  presented->setView(page);
  root->presentViewController(presented);
  EXPECT_EQ(frontWebView(), payment);
  root->dismissViewController();
  second->removeFromSuperview();
  EXPECT_EQ(frontWebView(), nullptr);  // the hidden one does not count

  // Another window that is not the key window is not looked at.
  auto other = std::make_shared<UIWindow>();
  other->addSubview(second);
  EXPECT_EQ(frontWebView(), nullptr);
  app.reset();
}

}  // namespace
