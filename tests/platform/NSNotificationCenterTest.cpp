// The notification centre: observers matched by name and sender, and removal during a post.
#include "platform/NSNotificationCenter.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

TEST(NSNotificationCenterTest, MatchingRemovalAndReentry) {
  NSNotificationCenter center;
  int a = 0, b = 0, any = 0;
  int senderA = 0, senderB = 0;
  center.addObserver(&a, "n", &senderA, [&](const Notification&) { ++a; });
  center.addObserver(&b, "n", nullptr, [&](const Notification&) {
    ++b;
    center.removeObserver(&a);  // removed during a post: not called afterwards
  });
  NSNotificationCenter::Token t =
      center.addObserver(nullptr, "", nullptr, [&](const Notification&) { ++any; });
  center.postNotificationName("n", &senderB);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  center.postNotificationName("n", &senderA);
  EXPECT_EQ(a, 0);  // removed by b during the first post
  center.postNotificationName("other");
  EXPECT_EQ(any, 3);
  center.removeObserver(t);
  center.removeObserver(&b, "n");
  EXPECT_EQ(center.observerCount(), 0u);
}

}  // namespace
