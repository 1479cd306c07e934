// Views, controls, alerts and the application's windows and URL opening: the behaviour the
// account and payment screens rely on (tree moves, hit-testing, weak targets, what alerts show).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Trace.h"
#include "platform/UIKit.h"

namespace {

using namespace platform;

// Collects trace lines of the kinds a test asks for.
class TraceLines {
 public:
  // The callback holds this, so the object must stay where it is until its destructor removes the
  // observer. Lines of every kind are kept, written as kind, space, detail.
  TraceLines() {
    id_ = addTraceObserver([this](std::string_view kind, std::string_view detail) {
      lines.push_back(std::string(kind) + " " + std::string(detail));
    });
  }
  ~TraceLines() { removeTraceObserver(id_); }
  std::vector<std::string> lines;

 private:
  int id_;
};

class UIKitTest : public ::testing::Test {
 protected:
  // Windows, alerts and opened URLs belong to the process, so they are cleared on both sides of
  // each test.
  void SetUp() override { UIApplication::sharedApplication().reset(); }
  void TearDown() override { UIApplication::sharedApplication().reset(); }
};

TEST_F(UIKitTest, SubviewsMoveBetweenParentsAndNeverFormACycle) {
  auto a = std::make_shared<UIView>();
  auto b = std::make_shared<UIView>();
  auto c = std::make_shared<UIView>();
  a->addSubview(b);
  a->addSubview(c);
  // Adding c to b takes it out of a, which leaves a with b alone.
  b->addSubview(c);  // moves
  EXPECT_EQ(a->subviews().size(), 1u);
  EXPECT_EQ(c->superview(), b);
  // The tree is now a over b over c. Putting a under c would close a ring, and c under itself
  // would too, so both calls are refused and change nothing.
  c->addSubview(a);  // a is an ancestor of c
  c->addSubview(c);
  EXPECT_TRUE(c->subviews().empty());
  EXPECT_EQ(a->superview(), nullptr);

  auto d = std::make_shared<UIView>();
  a->addSubview(d);
  // The list runs from back to front, so the frontmost view is the last one; b passes d here.
  a->bringSubviewToFront(b);
  EXPECT_EQ(a->subviews().back(), b);
  // Inserting moves the view just as adding does: c leaves b and becomes the backmost child of a.
  a->insertSubviewAtIndex(c, 0);
  EXPECT_EQ(a->subviews().front(), c);
  EXPECT_TRUE(b->subviews().empty());

  // A view whose parent holds its last reference can remove itself.
  std::weak_ptr<UIView> weak = d;
  d.reset();
  // Only the parent's list owns the view now. The temporary from lock() keeps it alive until the
  // call has returned, after which nothing does.
  weak.lock()->removeFromSuperview();
  EXPECT_TRUE(weak.expired());
}

TEST_F(UIKitTest, HitTestFindsTheDeepestTouchableViewFrontFirst) {
  auto window = std::make_shared<UIWindow>(CGRect{0, 0, 320, 568});
  // Frames are relative to the parent. The panel starts at (10, 100), so the button covers x 30 to
  // 130 and y 120 to 160 in the window.
  auto panel = std::make_shared<UIView>(CGRect{10, 100, 300, 200});
  auto button = std::make_shared<UIControl>(CGRect{20, 20, 100, 40});
  auto label = std::make_shared<UILabel>(CGRect{0, 0, 100, 40});
  auto cover = std::make_shared<UIView>(CGRect{200, 0, 100, 200});  // panel's right part
  auto hiddenView = std::make_shared<UIView>(CGRect{0, 150, 300, 50});
  auto faded = std::make_shared<UIView>(CGRect{0, 100, 300, 50});
  auto inert = std::make_shared<UIView>(CGRect{0, 50, 300, 50});
  auto outside = std::make_shared<UIView>(CGRect{0, 200, 300, 100});  // below the panel's bounds
  window->addSubview(panel);
  panel->addSubview(button);
  button->addSubview(label);
  panel->addSubview(cover);
  panel->addSubview(hiddenView);
  panel->addSubview(faded);
  panel->addSubview(inert);
  panel->addSubview(outside);
  hiddenView->hidden = true;
  faded->alpha = 0;
  inert->userInteractionEnabled = false;

  // Points are in window coordinates. (40, 130) is (30, 30) in the panel and (10, 10) in the
  // button. (50, 320) is (40, 220) in the panel, past its height of 200, so the search never gets
  // to the child that does cover that spot.
  struct Case {
    CGPoint p;
    std::shared_ptr<UIView> expected;
  } cases[] = {
      {{40, 130}, button},  // on the label, which takes no touches
      {{250, 110}, cover},  // a later sibling lies above
      {{50, 270}, panel},   // hidden view: the panel under it
      {{50, 220}, panel},   // invisible
      {{50, 170}, panel},   // interaction disabled
      {{50, 320}, window},  // outside the panel's bounds, so not its subview either
      {{5, 5}, window},    {{-1, 5}, nullptr},
  };
  // A point outside the window itself gives null, not the window.
  for (const auto& c : cases)
    EXPECT_EQ(window->hitTest(c.p, nullptr), c.expected) << c.p.x << "," << c.p.y;

  // A null view stands for the window's coordinates: (1, 2) plus the button's (20, 20) plus the
  // panel's (10, 100) is (31, 122).
  EXPECT_EQ(label->convertPointToView({1, 2}, nullptr), (CGPoint{31, 122}));
  // The cover starts at (210, 100) in the window, so the same point is (31 - 210, 122 - 100)
  // there. A result outside the target view is not clipped.
  EXPECT_EQ(label->convertPointToView({1, 2}, cover.get()), (CGPoint{-179, 22}));
  EXPECT_EQ(label->window(), window);
  // The label itself is not touched; its window follows from its ancestors.
  panel->removeFromSuperview();
  EXPECT_EQ(label->window(), nullptr);
}

// The two actions add 1 and 2, so the total tells which of them ran.
struct Counter {
  virtual ~Counter() = default;
  void hit() { ++hits; }
  int hits = 0;
};
struct SubCounter : Counter {
  void twice() { hits += 2; }
};

TEST_F(UIKitTest, ControlActionsFollowEventsAndHoldTheirTargetWeakly) {
  auto control = std::make_shared<UIControl>();
  auto target = std::make_shared<SubCounter>();
  control->addTarget(target, &Counter::hit, UIControlEventTouchUpInside);
  // A base-class reference with a subclass's action, as a view controller passes itself.
  control->addTarget(std::weak_ptr<Counter>(target), &SubCounter::twice,
                     UIControlEventTouchUpInside | UIControlEventValueChanged);
  control->sendActionsForControlEvents(UIControlEventTouchDown);
  EXPECT_EQ(target->hits, 0);
  control->sendActionsForControlEvents(UIControlEventTouchUpInside);
  // Both actions are registered for this event: 1 + 2. The next event matches only the second one,
  // which brings the total to 5.
  EXPECT_EQ(target->hits, 3);
  control->sendActionsForControlEvents(UIControlEventValueChanged);
  EXPECT_EQ(target->hits, 5);
  EXPECT_EQ(target.use_count(), 1);  // the control does not keep it
  target.reset();
  control->sendActionsForControlEvents(UIControlEventTouchUpInside);  // gone: nothing runs

  // An action may take the control out of the tree and drop it.
  auto parent = std::make_shared<UIView>();
  std::weak_ptr<UIControl> weak = control;
  parent->addSubview(control);
  int ran = 0;
  // The action captures the weak pointer. With a strong one the control would own itself through
  // its own action and never expire.
  control->addTarget(
      [&ran, weak] {
        ++ran;
        if (auto c = weak.lock()) c->removeFromSuperview();
      },
      UIControlEventTouchUpInside);
  control.reset();
  // The parent holds the control until the action removes it; the temporary from lock() then keeps
  // it alive while the event is still being sent. The actions of the dead target are still
  // skipped.
  weak.lock()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  EXPECT_EQ(ran, 1);
  EXPECT_TRUE(weak.expired());
}

TEST_F(UIKitTest, ActivityIndicatorIsHiddenWhileStopped) {
  UIActivityIndicatorView spinner(UIActivityIndicatorViewStyleWhite);
  // It is created stopped, and hiding while stopped is the default.
  EXPECT_TRUE(spinner.hidden);
  spinner.startAnimating();
  EXPECT_TRUE(spinner.isAnimating());
  EXPECT_FALSE(spinner.hidden);
  spinner.stopAnimating();
  EXPECT_TRUE(spinner.hidden);
  spinner.hidesWhenStopped = false;
  spinner.startAnimating();
  spinner.stopAnimating();
  // With the flag off, stopping ends the animation but leaves the view on screen.
  EXPECT_FALSE(spinner.isAnimating());
  EXPECT_FALSE(spinner.hidden);
}

class Recorder : public UIAlertViewDelegate {
 public:
  // Notes whether the alert is still up during the click, which shows that the click is told
  // before the dismissal.
  void alertViewClickedButtonAtIndex(UIAlertView& alert, long index) override {
    events.push_back("click " + alert.buttonTitleAtIndex(index).value_or("?") +
                     (alert.isVisible() ? " visible" : " gone"));
  }
  void alertViewDidDismissWithButtonIndex(UIAlertView&, long index) override {
    events.push_back("dismiss " + std::to_string(index));
  }
  std::vector<std::string> events;
};

TEST_F(UIKitTest, AlertButtonsAreIndexedWithTheCancelButtonFirst) {
  // Cancel is 0, A is 1 and B is 2. Indices outside that range give no title instead of failing.
  UIAlertView both("t", "m", {}, "Cancel", {"A", "B"});
  EXPECT_EQ(both.numberOfButtons(), 3);
  EXPECT_EQ(both.cancelButtonIndex(), 0);
  EXPECT_EQ(both.firstOtherButtonIndex(), 1);
  EXPECT_EQ(both.buttonTitleAtIndex(2), "B");
  EXPECT_EQ(both.buttonTitleAtIndex(3), std::nullopt);
  EXPECT_EQ(both.buttonTitleAtIndex(-1), std::nullopt);

  // Without a cancel button its index is -1 and the others move down to start at 0, so the added
  // button becomes 1.
  UIAlertView others(std::nullopt, "m", {}, std::nullopt, {"A"});
  EXPECT_EQ(others.cancelButtonIndex(), -1);
  EXPECT_EQ(others.firstOtherButtonIndex(), 0);
  EXPECT_EQ(others.addButtonWithTitle("Z"), 1);

  UIAlertView cancelOnly("t", "m", {}, "OK");
  // With no button besides cancel, -1 says there is no other one.
  EXPECT_EQ(cancelOnly.firstOtherButtonIndex(), -1);
}

TEST_F(UIKitTest, ShownAlertsAreRecordedAndTracedWithEscapedFields) {
  TraceLines trace;
  auto a =
      std::make_shared<UIAlertView>("提示", "a|b\nc", std::weak_ptr<UIAlertViewDelegate>{}, "确定");
  a->show();
  auto b = std::make_shared<UIAlertView>(std::nullopt, "m", std::weak_ptr<UIAlertViewDelegate>{},
                                         "No", std::vector<std::string>{"Yes"});
  b->show();
  auto c = std::make_shared<UIAlertView>("t", std::nullopt, std::weak_ptr<UIAlertViewDelegate>{},
                                         std::nullopt);
  c->show();
  a->show();  // again: to the front, traced again
  // A line is title, message and then each button, with separators between. An absent title or
  // message leaves its field empty, and a separator inside the message is escaped so the fields
  // can still be told apart.
  EXPECT_EQ(trace.lines, (std::vector<std::string>{"alert 提示|a\\|b\\nc|确定", "alert |m|No|Yes",
                                                   "alert t||", "alert 提示|a\\|b\\nc|确定"}));
  auto shown = UIAlertView::shownAlerts();
  // Each call to show adds to this history, so the alert shown twice counts twice.
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[1].title, std::nullopt);
  EXPECT_EQ(shown[1].buttons, (std::vector<std::string>{"No", "Yes"}));
  // The visible list holds an alert once, and showing it again moves it to the end, which is the
  // front.
  EXPECT_EQ(UIAlertView::visibleAlerts(), (std::vector<std::shared_ptr<UIAlertView>>{b, c, a}));
}

TEST_F(UIKitTest, ATappedButtonTellsTheDelegateThenDismissesAndReleasesTheAlert) {
  auto delegate = std::make_shared<Recorder>();
  std::weak_ptr<UIAlertView> weak;
  {
    // The inner scope drops the test's own reference, so from here on only the screen can be
    // keeping the alert.
    auto alert =
        std::make_shared<UIAlertView>("t", "m", delegate, "Cancel", std::vector<std::string>{"OK"});
    alert->show();
    weak = alert;
  }
  ASSERT_FALSE(weak.expired());  // on screen, the screen keeps it
  // An index without a button is refused; the alert stays up and the delegate hears nothing.
  EXPECT_FALSE(weak.lock()->tapButtonAtIndex(5));
  EXPECT_TRUE(weak.lock()->tapButtonAtIndex(1));
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"click OK visible", "dismiss 1"}));
  // Dismissal ended the screen's hold, and the temporary from lock() was the last one left.
  EXPECT_TRUE(weak.expired());

  // The program's dismissal tells only of the dismissal; a second one does nothing.
  auto alert = std::make_shared<UIAlertView>("t", "m", delegate, "Cancel");
  delegate->events.clear();
  // Tapping needs a visible alert, even when the index is valid.
  EXPECT_FALSE(alert->tapButtonAtIndex(0));  // not shown
  alert->show();
  alert->dismissWithClickedButtonIndex(0, true);
  alert->dismissWithClickedButtonIndex(0, true);
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"dismiss 0"}));
  EXPECT_FALSE(alert->isVisible());
}

TEST_F(UIKitTest, OpenedUrlsAreRecordedAndTracedRedacted) {
  TraceLines trace;
  auto& app = UIApplication::sharedApplication();
  EXPECT_TRUE(app.openURL("https://h/p?uid=1&token=abc#frag"));
  // The answer says the URL could not be opened, but the attempt is recorded and traced like any
  // other.
  EXPECT_FALSE(app.openURL("noapp://x|y"));
  // The record has the full URLs; only the trace below loses the token and the fragment.
  EXPECT_EQ(app.openedURLs(),
            (std::vector<std::string>{"https://h/p?uid=1&token=abc#frag", "noapp://x|y"}));
  EXPECT_EQ(trace.lines, (std::vector<std::string>{"open-url https://h/p?uid=1&token=\xE2\x80\xA6",
                                                   "open-url noapp://x\\|y"}));
}

TEST_F(UIKitTest, WindowsListsLiveWindowsInTheOrderShown) {
  auto& app = UIApplication::sharedApplication();
  auto first = std::make_shared<UIWindow>();
  auto second = std::make_shared<UIWindow>();
  auto third = std::make_shared<UIWindow>();
  first->makeKeyAndVisible();
  app.addWindow(second);
  third->makeKeyAndVisible();
  first->makeKeyAndVisible();  // key again, still listed once
  // Making the first window key again changes which one is key, not its place in the list.
  EXPECT_EQ(app.windows(), (std::vector<std::shared_ptr<UIWindow>>{first, second, third}));
  EXPECT_TRUE(first->isKeyWindow());
  // The application doesn't keep windows alive; one that is gone simply drops out of the list.
  second.reset();
  EXPECT_EQ(app.windows(), (std::vector<std::shared_ptr<UIWindow>>{first, third}));
}

}  // namespace
