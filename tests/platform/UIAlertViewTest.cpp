// Alerts: their buttons' indexes, what shown alerts record and trace, and what a tapped button
// tells the delegate: the behaviour the account and payment screens rely on.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "UIKitTestSupport.h"
#include "platform/UIKit.h"

namespace {

using namespace platform;

// Checks alerts from construction to dismissal: how buttons are numbered, what showing one records
// and traces, and which delegate calls a tap or a dismissal makes. A shown alert is kept alive by
// the screen until it is dismissed, so the tests use weak pointers and visibility to see when it
// is let go. Alerts are built as shared pointers wherever they are shown.
class UIAlertViewTest : public UIKitFixture {};

// Keeps the delegate calls in order, and notes at the click whether the alert was still visible,
// which tells a click before the dismissal from one after it.
class Recorder : public UIAlertViewDelegate {
 public:
  void alertViewClickedButtonAtIndex(UIAlertView& alert, long index) override {
    events.push_back("click " + alert.buttonTitleAtIndex(index).value_or("?") +
                     (alert.isVisible() ? " visible" : " gone"));
  }
  void alertViewDidDismissWithButtonIndex(UIAlertView&, long index) override {
    events.push_back("dismiss " + std::to_string(index));
  }
  std::vector<std::string> events;
};

TEST_F(UIAlertViewTest, AlertButtonsAreIndexedWithTheCancelButtonFirst) {
  // The cancel button takes index 0 and the others follow, so "A" is 1 and "B" is 2; 3 and -1 are
  // outside the range and give no title.
  UIAlertView both("t", "m", {}, "Cancel", {"A", "B"});
  EXPECT_EQ(both.numberOfButtons(), 3);
  EXPECT_EQ(both.cancelButtonIndex(), 0);
  EXPECT_EQ(both.firstOtherButtonIndex(), 1);
  EXPECT_EQ(both.buttonTitleAtIndex(2), "B");
  EXPECT_EQ(both.buttonTitleAtIndex(3), std::nullopt);
  EXPECT_EQ(both.buttonTitleAtIndex(-1), std::nullopt);

  // Without a cancel button its index is -1 and the others move down to start at 0.
  UIAlertView others(std::nullopt, "m", {}, std::nullopt, {"A"});
  EXPECT_EQ(others.cancelButtonIndex(), -1);
  EXPECT_EQ(others.firstOtherButtonIndex(), 0);
  // The added button goes to the end, and its index is returned.
  EXPECT_EQ(others.addButtonWithTitle("Z"), 1);

  UIAlertView cancelOnly("t", "m", {}, "OK");
  EXPECT_EQ(cancelOnly.firstOtherButtonIndex(), -1);
}

TEST_F(UIAlertViewTest, ShownAlertsAreRecordedAndTracedWithEscapedFields) {
  TraceLines trace;
  auto a =
      std::make_shared<UIAlertView>("提示", "a|b\nc", std::weak_ptr<UIAlertViewDelegate>{}, "确定");
  a->show();
  auto b = std::make_shared<UIAlertView>(std::nullopt, "m", std::weak_ptr<UIAlertViewDelegate>{},
                                         "No", std::vector<std::string>{"Yes"});
  b->show();
  // With neither message nor buttons the trace still has both separators, as "t||".
  auto c = std::make_shared<UIAlertView>("t", std::nullopt, std::weak_ptr<UIAlertViewDelegate>{},
                                         std::nullopt);
  c->show();
  a->show();  // again: to the front, traced again
  EXPECT_EQ(trace.lines, (std::vector<std::string>{"alert 提示|a\\|b\\nc|确定", "alert |m|No|Yes",
                                                   "alert t||", "alert 提示|a\\|b\\nc|确定"}));
  auto shown = UIAlertView::shownAlerts();
  // Each show makes a record, so the alert shown twice counts twice: four records for three
  // alerts.
  ASSERT_EQ(shown.size(), 4u);
  // The record keeps a missing title apart from an empty one, which the trace line cannot show.
  EXPECT_EQ(shown[1].title, std::nullopt);
  EXPECT_EQ(shown[1].buttons, (std::vector<std::string>{"No", "Yes"}));
  // An alert appears once here however often it was shown, with the frontmost last.
  EXPECT_EQ(UIAlertView::visibleAlerts(), (std::vector<std::shared_ptr<UIAlertView>>{b, c, a}));
}

TEST_F(UIAlertViewTest, ATappedButtonTellsTheDelegateThenDismissesAndReleasesTheAlert) {
  auto delegate = std::make_shared<Recorder>();
  std::weak_ptr<UIAlertView> weak;
  {
    // The block drops the test's own pointer, leaving the screen as the only owner.
    auto alert =
        std::make_shared<UIAlertView>("t", "m", delegate, "Cancel", std::vector<std::string>{"OK"});
    alert->show();
    weak = alert;
  }
  ASSERT_FALSE(weak.expired());  // on screen, the screen keeps it
  // An index with no button is refused, and the event list below shows that the delegate hears
  // nothing of it.
  EXPECT_FALSE(weak.lock()->tapButtonAtIndex(5));
  EXPECT_TRUE(weak.lock()->tapButtonAtIndex(1));
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"click OK visible", "dismiss 1"}));
  // The tap ended the screen's hold, so nothing keeps the alert any more.
  EXPECT_TRUE(weak.expired());

  // The program's dismissal tells only of the dismissal; a second one does nothing.
  auto alert = std::make_shared<UIAlertView>("t", "m", delegate, "Cancel");
  delegate->events.clear();
  EXPECT_FALSE(alert->tapButtonAtIndex(0));  // not shown
  alert->show();
  alert->dismissWithClickedButtonIndex(0, true);
  alert->dismissWithClickedButtonIndex(0, true);
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"dismiss 0"}));
  EXPECT_FALSE(alert->isVisible());
}

}  // namespace
