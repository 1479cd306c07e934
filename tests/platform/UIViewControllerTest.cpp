// View controllers, navigation, buttons, appearance and taps: the screens the payment and
// account services show are driven through these, so their order of notices, what is on screen
// and what a tap reaches must match the device.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/NSNotificationCenter.h"
#include "platform/Trace.h"
#include "platform/UIKit.h"
#include "platform/UITap.h"

namespace {

using namespace platform;

// Drives view controllers in a window of 320 by 568 and compares one ordered log. Screens write
// their callbacks to it through note, and a trace observer adds lines such as "present A" or "pop
// Second", so the order between traces and callbacks can be checked too. g_log points to the log
// of the running fixture and is null between tests, so a screen that outlives its fixture writes
// nothing.
std::vector<std::string>* g_log = nullptr;
void note(const std::string& s) {
  if (g_log) g_log->push_back(s);
}

// A controller that logs its callbacks under its name. className returns the same name, so trace
// lines and callbacks of one screen can be matched.
class Screen : public UIViewController {
 public:
  explicit Screen(std::string name) : name_(std::move(name)) {}
  void viewDidLoad() override {
    note(name_ + " didLoad");
    view();  // asking for the view while it loads must not load it again
  }
  void viewWillAppear(bool) override { note(name_ + " willAppear"); }
  void didReceiveMemoryWarning() override { note(name_ + " memory"); }
  void viewWillTransitionToSize(CGSize s, UIViewControllerTransitionCoordinator* c) override {
    // The width is cut to a whole number, which gives "Root size 568" without decimals.
    note(name_ + " size " + std::to_string(static_cast<int>(s.width)));
    UIViewController::viewWillTransitionToSize(s, c);
  }
  void hit() { note(name_ + " hit"); }
  std::string className() const override { return name_; }

 private:
  std::string name_;
};

class UIViewControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UIApplication::sharedApplication().reset();
    g_log = &log;
    traceId = addTraceObserver([this](std::string_view kind, std::string_view detail) {
      // Alert traces are left out, so a test that shows an alert can still expect an empty log.
      if (kind != "alert") log.push_back(std::string(kind) + " " + std::string(detail));
    });
    window = std::make_shared<UIWindow>(CGRect{0, 0, 320, 568});
    root = std::make_shared<Screen>("Root");
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    // Putting the root on screen may log lines of its own; dropping them leaves each test only
    // what it causes.
    log.clear();
  }
  void TearDown() override {
    // The observer and g_log both lead into this fixture, so both are cut before it goes.
    removeTraceObserver(traceId);
    g_log = nullptr;
    UIApplication::sharedApplication().reset();
  }

  static std::shared_ptr<UIButton> button(const std::string& title, CGRect frame) {
    auto b = std::make_shared<UIButton>(frame);
    b->setTitle(title, UIControlStateNormal);
    return b;
  }

  std::vector<std::string> log;
  int traceId = 0;
  std::shared_ptr<UIWindow> window;
  std::shared_ptr<Screen> root;
};

TEST_F(UIViewControllerTest, TheViewLoadsOnceWhenFirstNeededAndTheRootIsInstalled) {
  auto s = std::make_shared<Screen>("S");
  EXPECT_FALSE(s->isViewLoaded());
  auto v = s->view();
  EXPECT_EQ(s->view(), v);
  // The view has loaded but is not on screen, so there is no willAppear.
  EXPECT_EQ(log, (std::vector<std::string>{"S didLoad"}));

  EXPECT_EQ(window->subviews().front(), root->view());
  // A replaced view takes the old one's place on screen; no second viewDidLoad.
  window->addSubview(std::make_shared<UIView>());
  auto replacement = std::make_shared<UIView>();
  root->setView(replacement);
  // The new view stands first, below the plain view added after the old one; appending it would
  // have put it on top.
  EXPECT_EQ(window->subviews().front(), replacement);
  EXPECT_EQ(window->subviews().size(), 2u);

  // A new root replaces the old root's view.
  auto other = std::make_shared<Screen>("Other");
  window->setRootViewController(other);
  EXPECT_EQ(window->subviews().front(), other->view());
  EXPECT_EQ(replacement->superview(), nullptr);
  // There is no "Root didLoad": setting a view by hand does not run the loading callback.
  EXPECT_EQ(log, (std::vector<std::string>{"S didLoad", "Other didLoad", "Other willAppear"}));
  EXPECT_EQ(UIViewController().className(), "UIViewController");
}

TEST_F(UIViewControllerTest, PresentingAndDismissingFollowTheChainAndTraceClassNames) {
  auto a = std::make_shared<Screen>("A");
  auto page = std::make_shared<Screen>("Page");
  auto nav = std::make_shared<UINavigationController>(page);
  int completions = 0;
  root->presentViewController(nav, true, [&] { ++completions; });
  // The completion has run by the time the call returns, even with animation asked for.
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(window->subviews().back(), nav->view());
  EXPECT_EQ(nav->view()->frame(), window->bounds());
  // The page was not presented itself; it gives the answer of the navigation controller that holds
  // it.
  EXPECT_EQ(page->presentingViewController(), root);
  EXPECT_EQ(page->navigationController(), nav);

  // A child presents through its container; a presenter already presenting refuses.
  page->presentViewController(a);
  EXPECT_EQ(nav->presentedViewController(), a);
  // This controller already presents A, so the request is dropped: its completion does not run and
  // nothing is traced.
  nav->presentViewController(std::make_shared<Screen>("Refused"), true, [&] { ++completions; });
  root->presentViewController(a);  // already shown
  EXPECT_EQ(completions, 1);

  // The trace line comes before the view loads. The navigation controller is no Screen, so it
  // shows up only in its trace.
  EXPECT_EQ(
      log, (std::vector<std::string>{"present UINavigationController", "Page didLoad",
                                     "Page willAppear", "present A", "A didLoad", "A willAppear"}));
  log.clear();
  // Sent to the page, inside a container that presents: that presentation goes.
  page->dismissViewControllerAnimated(true, [&] { ++completions; });
  EXPECT_EQ(completions, 2);
  EXPECT_EQ(a->presentingViewController(), nullptr);
  EXPECT_EQ(nav->presentedViewController(), nullptr);
  // Sent again, the page's own presentation goes.
  std::weak_ptr<UINavigationController> weakNav = nav;
  // The test gives up its pointer, leaving the presentation as the owner, so the dismissal below
  // must destroy the controller.
  nav.reset();
  page->dismissViewControllerAnimated();
  // Whichever controller is uncovered gets willAppear: the page when A goes, the root when the
  // navigation controller goes.
  EXPECT_EQ(log, (std::vector<std::string>{"dismiss A", "Page willAppear",
                                           "dismiss UINavigationController", "Root willAppear"}));
  EXPECT_TRUE(weakNav.expired());
  // The page is still held by the test and must not keep pointing to its destroyed container.
  EXPECT_EQ(page->navigationController(), nullptr);
  EXPECT_EQ(window->subviews().size(), 1u);

  // Dismissing from the bottom of a chain takes it all, the topmost first.
  root->presentViewController(a);
  a->presentViewController(std::make_shared<Screen>("B"));
  log.clear();
  root->dismissViewControllerAnimated();
  // A gets no willAppear when B goes, because it is dismissed in the same call.
  EXPECT_EQ(log, (std::vector<std::string>{"dismiss B", "dismiss A", "Root willAppear"}));
  EXPECT_EQ(window->subviews().size(), 1u);
  log.clear();
  root->dismissViewControllerAnimated(true, [&] { ++completions; });  // nothing presented
  EXPECT_TRUE(log.empty());
  // With nothing to dismiss the completion is not run, so the count stays at 2.
  EXPECT_EQ(completions, 2);
}

TEST_F(UIViewControllerTest, NavigationShowsOnlyTheTopControllerUnderItsBar) {
  // The tint is set before the navigation controller exists, so its bar can pick it up from the
  // shared appearance.
  UINavigationBar::appearance().tintColor = UIColor::redColor();
  auto first = std::make_shared<Screen>("First");
  auto second = std::make_shared<Screen>("Second");
  auto nav = std::make_shared<UINavigationController>(first);
  window->setRootViewController(nav);
  EXPECT_EQ(nav->navigationBar()->tintColor, UIColor::redColor());
  // The bar starts 20 below the top, is 44 high and takes the full width.
  EXPECT_EQ(nav->navigationBar()->frame(), (CGRect{0, 20, 320, 44}));
  nav->pushViewController(second);
  nav->pushViewController(second);  // already on the stack
  // A navigation controller cannot be pushed onto itself; both refused pushes leave the stack at
  // two.
  nav->pushViewController(nav);
  EXPECT_EQ(nav->viewControllers().size(), 2u);
  // The first controller's view has been taken out, and the bar comes last so that it lies over
  // the content.
  EXPECT_EQ(nav->view()->subviews(),
            (std::vector<std::shared_ptr<UIView>>{second->view(), nav->navigationBar()}));
  EXPECT_EQ(nav->popViewControllerAnimated(), second);
  EXPECT_EQ(nav->popViewControllerAnimated(), nullptr);  // the root stays
  EXPECT_EQ(second->navigationController(), nullptr);
  EXPECT_EQ(nav->view()->subviews().front(), first->view());
  // The refused pushes and the refused pop leave no line, so there is one of each.
  EXPECT_EQ(log, (std::vector<std::string>{"First didLoad", "First willAppear", "push Second",
                                           "Second didLoad", "Second willAppear", "pop Second",
                                           "First willAppear"}));

  // The stack's controllers forget a navigation controller that goes away.
  std::weak_ptr<UINavigationController> weak = nav;
  // The window lets go of the navigation controller here, which leaves nav as its last owner.
  window->setRootViewController(root);
  nav.reset();
  EXPECT_TRUE(weak.expired());
  EXPECT_EQ(first->navigationController(), nullptr);
  EXPECT_EQ(first->parentViewController(), nullptr);
}

TEST_F(UIViewControllerTest, SizeChangesAndMemoryWarningsReachControllers) {
  auto page = std::make_shared<Screen>("Page");
  auto nav = std::make_shared<UINavigationController>(page);
  root->presentViewController(nav);
  // Never shown, so the size change must pass it by while the memory warning must reach it.
  auto offscreen = std::make_shared<Screen>("Offscreen");
  log.clear();
  window->transitionToSize({568, 320});
  EXPECT_EQ(log, (std::vector<std::string>{"Root size 568", "Page size 568"}));
  // A presented view covers the window, so it takes the window's new size, and the page inside it
  // does the same.
  EXPECT_EQ(nav->view()->frame(), (CGRect{0, 0, 568, 320}));
  EXPECT_EQ(page->view()->frame(), (CGRect{0, 0, 568, 320}));
  EXPECT_EQ(nav->navigationBar()->frame().width, 568);

  log.clear();
  int posted = 0;
  // Delivery on the posting thread runs the block during the post, so the count is ready without
  // turning the run loop.
  auto token = NSNotificationCenter::defaultCenter().addObserverForName(
      UIApplicationDidReceiveMemoryWarningNotification, nullptr,
      NSNotificationCenter::Queue::PostingThread, [&](const Notification&) { ++posted; });
  UIApplication::sharedApplication().receiveMemoryWarning();
  NSNotificationCenter::defaultCenter().removeObserver(token);
  EXPECT_EQ(posted, 1);
  // The warning goes to controllers whether or not they are on screen.
  EXPECT_EQ(log, (std::vector<std::string>{"Root memory", "Page memory", "Offscreen memory"}));
}

TEST_F(UIViewControllerTest, ButtonsFallBackToTheNormalStateAndShowItInTheirLabel) {
  auto b = std::make_shared<UIButton>(CGRect{0, 0, 70, 44});
  b->setTitle("返回", UIControlStateNormal);
  b->setTitleColor(UIColor::redColor(), UIControlStateNormal);
  // Only a title is given for the disabled state, so its colour has to come from the normal state.
  b->setTitle("x", UIControlStateDisabled);
  EXPECT_EQ(b->titleLabel()->text, "返回");
  EXPECT_EQ(b->titleLabel()->textColor, UIColor::redColor());
  b->enabled = false;
  EXPECT_EQ(b->currentTitle(), "x");
  EXPECT_EQ(b->currentTitleColor(), UIColor::redColor());
  // The label follows the state with no other call after enabled changed.
  EXPECT_EQ(b->titleLabel()->text, "x");
  // An empty value removes the normal colour, and with nothing left to fall back on the button
  // answers white.
  b->setTitleColor(std::nullopt, UIControlStateNormal);
  EXPECT_EQ(b->currentTitleColor(), UIColor::whiteColor());
  EXPECT_EQ(b->titleLabel()->frame(), (CGRect{0, 0, 70, 44}));
  EXPECT_EQ(UIButton().titleForState(UIControlStateNormal), std::nullopt);

  auto& tab = UITabBarItem::appearance();
  tab.setTitleTextAttributes({UIColor::redColor(), std::nullopt}, UIControlStateNormal);
  EXPECT_EQ(tab.titleTextAttributesForState(UIControlStateNormal).foregroundColor,
            UIColor::redColor());
  // Unlike a button, the tab appearance does not fall back to the normal state; what was not set
  // comes back empty.
  EXPECT_EQ(tab.titleTextAttributesForState(UIControlStateSelected), UITextAttributes{});
}

TEST_F(UIViewControllerTest, TapsReachTheFrontmostEnabledControlThroughHitTesting) {
  // Root view: a button "关闭" under a later one of the same title; a hidden and a disabled "x".
  auto back = button("关闭", {0, 100, 70, 44});
  auto front = button("关闭", {0, 300, 70, 44});
  auto hiddenX = button("x", {0, 400, 70, 44});
  auto disabledX = button("x", {100, 400, 70, 44});
  hiddenX->hidden = true;
  disabledX->enabled = false;
  // The order of adding is the order from back to front, so front wins over back although the two
  // do not overlap.
  for (const auto& b : {back, front, hiddenX, disabledX}) root->view()->addSubview(b);
  back->addTarget([] { note("back"); }, UIControlEventTouchUpInside);
  front->addTarget(root, &Screen::hit, UIControlEventTouchUpInside);
  hiddenX->addTarget([] { note("hidden x"); }, UIControlEventTouchUpInside);

  EXPECT_TRUE(tapControlTitled("关闭"));
  // Both buttons of this title are ruled out, one hidden and one disabled.
  EXPECT_FALSE(tapControlTitled("x"));
  // The whole title must match; the beginning of one is not enough.
  EXPECT_FALSE(tapControlTitled("关"));
  EXPECT_EQ(log, (std::vector<std::string>{"Root hit"}));
  log.clear();

  // A presented navigation controller: its bar items come before its view's buttons; the root
  // view is covered and no longer searched.
  auto page = std::make_shared<Screen>("Page");
  auto nav = std::make_shared<UINavigationController>(page);
  page->navigationItem().rightBarButtonItem = std::make_shared<UIBarButtonItem>(
      "关闭", UIBarButtonItemStyleBordered, [] { note("bar close"); });
  // The item holds the page weakly, since the page owns the item and a strong pointer would make a
  // cycle.
  page->navigationItem().leftBarButtonItem = std::make_shared<UIBarButtonItem>(
      "返回", UIBarButtonItemStyleBordered, std::weak_ptr<Screen>(page), &Screen::hit);
  root->presentViewController(nav);
  // It has the title of the left bar item, so the log tells which of the two was tapped.
  auto inPage = button("返回", {0, 200, 70, 44});
  inPage->addTarget([] { note("page back"); }, UIControlEventTouchUpInside);
  page->view()->addSubview(inPage);
  log.clear();
  EXPECT_TRUE(tapControlTitled("关闭"));
  EXPECT_TRUE(tapControlTitled("返回"));
  // A disabled bar item is passed over, and the search goes on to the view.
  page->navigationItem().leftBarButtonItem->enabled = false;
  EXPECT_TRUE(tapControlTitled("返回"));  // the page's own button now
  nav->setNavigationBarHidden(true);
  // With the bar hidden its item is out of reach, and the root's buttons of this title are
  // covered, so nothing is found.
  EXPECT_TRUE(tapControlTitled("关闭") == false);
  EXPECT_EQ(log, (std::vector<std::string>{"bar close", "Page hit", "page back"}));
  nav->setNavigationBarHidden(false);
  log.clear();

  // An alert's buttons come first, and the tap dismisses it.
  auto alert =
      std::make_shared<UIAlertView>("提示", "m", std::weak_ptr<UIAlertViewDelegate>{}, "关闭");
  alert->show();
  EXPECT_TRUE(tapControlTitled("关闭"));
  EXPECT_FALSE(alert->isVisible());
  // The bar item of the same title did not run, so the alert alone took the tap.
  EXPECT_TRUE(log.empty());

  // A full-screen overlay in the key window takes the touch: the control is found, nothing runs.
  auto overlay = std::make_shared<UIView>(window->bounds());
  window->addSubview(overlay);
  // True means that a control with the title was found, not that its action ran; the empty log
  // below shows the difference.
  EXPECT_TRUE(tapControlTitled("关闭"));
  EXPECT_TRUE(tapControlTitled("返回"));
  EXPECT_TRUE(log.empty());
  // An enabled control on top gets the touch instead.
  auto cover = std::make_shared<UIControl>(CGRect{0, 0, 320, 568});
  cover->addTarget([] { note("cover"); }, UIControlEventTouchUpInside);
  overlay->addSubview(cover);
  // The search finds the titled button, but hit testing at its place sends the touch to the cover.
  EXPECT_TRUE(tapControlTitled("返回"));
  EXPECT_EQ(log, (std::vector<std::string>{"cover"}));
  window->hidden = true;  // nothing of a hidden window can be touched
  EXPECT_FALSE(tapControlTitled("返回"));
}

}  // namespace
