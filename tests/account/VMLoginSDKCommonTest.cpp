// The account service's MD5 text and query items by position.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "account/VMLoginSDKCommon.h"

namespace {

TEST(VMLoginSDKCommonTest, Md5KnownAnswersInLowerCase) {
  EXPECT_EQ(VMLoginSDKCommon::md5(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(VMLoginSDKCommon::md5("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(VMLoginSDKCommon::md5("message digest"), "f96b697d7cb7938d525a2f31aaf161d0");
  // Digested up to an embedded zero character.
  EXPECT_EQ(VMLoginSDKCommon::md5(std::string("abc\0def", 7)), VMLoginSDKCommon::md5("abc"));
  EXPECT_EQ(VMLoginSDKCommon::md5("你"), "df1fd9101108b40d26977a8d0bb9fd1e");
}

TEST(VMLoginSDKCommonTest, ItemByPosition) {
  std::vector<std::string> items = {"mod=callbackReg", "token=T", "username", "usernameX=P",
                                    "a=b=c"};
  struct Case {
    const char* prefix;
    int32_t index;
    const char* expected;
  } cases[] = {
      {"mod=", 0, "callbackReg"},
      {"mod=", 1, ""},  // prefix differs
      {"mod=", 5, ""},
      {"mod=", -1, ""},
      {"mod=", INT32_MIN, ""},
      {"username", 3, "P"},  // cut at the item's first "="
      {"username", 2, ""},   // no "="
      {"a=", 4, "b=c"},
      {"", 1, "T"},
      {"Mod=", 0, ""},              // case-sensitive
      {"mod=callbackRegX", 0, ""},  // prefix longer than the item
  };
  for (const auto& c : cases) {
    EXPECT_EQ(VMLoginSDKCommon::stringByComponentItem(c.prefix, items, c.index), c.expected)
        << c.prefix << " @" << c.index;
  }
  EXPECT_EQ(VMLoginSDKCommon::stringByComponentItem("", {}, 0), "");
}

}  // namespace
