// Controls: actions follow their events and hold their targets weakly; an action may drop the
// control that runs it.
#include <gtest/gtest.h>

#include <memory>

#include "UIKitTestSupport.h"
#include "platform/UIKit.h"

namespace {

using namespace platform;

class UIControlTest : public UIKitFixture {};

struct Counter {
  virtual ~Counter() = default;
  void hit() { ++hits; }
  int hits = 0;
};
struct SubCounter : Counter {
  void twice() { hits += 2; }
};

TEST_F(UIControlTest, ControlActionsFollowEventsAndHoldTheirTargetWeakly) {
  auto control = std::make_shared<UIControl>();
  auto target = std::make_shared<SubCounter>();
  control->addTarget(target, &Counter::hit, UIControlEventTouchUpInside);
  // A base-class reference with a subclass's action, as a view controller passes itself.
  control->addTarget(std::weak_ptr<Counter>(target), &SubCounter::twice,
                     UIControlEventTouchUpInside | UIControlEventValueChanged);
  control->sendActionsForControlEvents(UIControlEventTouchDown);
  EXPECT_EQ(target->hits, 0);
  control->sendActionsForControlEvents(UIControlEventTouchUpInside);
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
  control->addTarget(
      [&ran, weak] {
        ++ran;
        if (auto c = weak.lock()) c->removeFromSuperview();
      },
      UIControlEventTouchUpInside);
  control.reset();
  weak.lock()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  EXPECT_EQ(ran, 1);
  EXPECT_TRUE(weak.expired());
}

}  // namespace
