// The result record.
#include <gtest/gtest.h>

#include "account/VMLoginResult.h"

namespace {

// The description is compared whole, so a token printed anywhere in it fails the test, as does a
// line added, moved or renamed.
TEST(VMLoginResultTest, DescriptionNamesTheTypeAndNeverShowsTheToken) {
  auto fresh = VMLoginResult::init();
  // Taking these addresses needs getters that return references to the record's strings; a getter
  // returning by value would not compile here.
  for (const std::string* f :
       {&fresh->type(), &fresh->uid(), &fresh->uname(), &fresh->token(), &fresh->account(),
        &fresh->accountid(), &fresh->guestid(), &fresh->mobileInfo()}) {
    EXPECT_EQ(*f, "");
  }
  // An empty record still prints its seven labels, and none of them is for the token.
  EXPECT_EQ(fresh->description(),
            "type:\nuid:\nusername:\naccount:\naccountid:\nguestid:\nmobileInfo:\n");

  struct Case {
    const char* type;
    // Expected after "type:". "callbackTl" is the mod of a result URL and not a type, so it shows
    // empty like an unknown type.
    const char* shown;
  } cases[] = {{"LoginType_Tl", "托瓦登录"},
               {"LoginType_Quick_Visitor", "游客登录"},
               {"LoginType_Unknown", ""},
               {"callbackTl", ""}};
  for (const auto& c : cases) {
    auto r = VMLoginResult::init();
    r->setType(c.type);
    r->setUid("10001");
    r->setUname("player");
    r->setToken("TOKEN-CANARY");
    r->setAccount("acc");
    r->setAccountid("10001");
    r->setGuestid("g");
    r->setMobileInfo("m");
    EXPECT_EQ(r->description(), std::string("type:") + c.shown +
                                    "\nuid:10001\nusername:player\naccount:acc\naccountid:10001"
                                    "\nguestid:g\nmobileInfo:m\n")
        << c.type;
  }
}

}  // namespace
