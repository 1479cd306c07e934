// Views: tree moves that never form a cycle, and hit-testing that finds the deepest touchable
// view, front first.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "UIKitTestSupport.h"
#include "platform/UIKit.h"

namespace {

using namespace platform;

class UIViewTest : public UIKitFixture {};

TEST_F(UIViewTest, SubviewsMoveBetweenParentsAndNeverFormACycle) {
  auto a = std::make_shared<UIView>();
  auto b = std::make_shared<UIView>();
  auto c = std::make_shared<UIView>();
  a->addSubview(b);
  a->addSubview(c);
  b->addSubview(c);  // moves
  EXPECT_EQ(a->subviews().size(), 1u);
  EXPECT_EQ(c->superview(), b);
  c->addSubview(a);  // a is an ancestor of c
  c->addSubview(c);
  EXPECT_TRUE(c->subviews().empty());
  EXPECT_EQ(a->superview(), nullptr);

  auto d = std::make_shared<UIView>();
  a->addSubview(d);
  a->bringSubviewToFront(b);
  EXPECT_EQ(a->subviews().back(), b);
  a->insertSubviewAtIndex(c, 0);
  EXPECT_EQ(a->subviews().front(), c);
  EXPECT_TRUE(b->subviews().empty());

  // A view whose parent holds its last reference can remove itself.
  std::weak_ptr<UIView> weak = d;
  d.reset();
  weak.lock()->removeFromSuperview();
  EXPECT_TRUE(weak.expired());
}

TEST_F(UIViewTest, HitTestFindsTheDeepestTouchableViewFrontFirst) {
  auto window = std::make_shared<UIWindow>(CGRect{0, 0, 320, 568});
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
  for (const auto& c : cases)
    EXPECT_EQ(window->hitTest(c.p, nullptr), c.expected) << c.p.x << "," << c.p.y;

  EXPECT_EQ(label->convertPointToView({1, 2}, nullptr), (CGPoint{31, 122}));
  EXPECT_EQ(label->convertPointToView({1, 2}, cover.get()), (CGPoint{-179, 22}));
  EXPECT_EQ(label->window(), window);
  panel->removeFromSuperview();
  EXPECT_EQ(label->window(), nullptr);
}

}  // namespace
