// The account service's JSON text.
#include <gtest/gtest.h>

#include <limits>

#include "account/VMLoginJsonEncode.h"

namespace {

using platform::Value;

TEST(VMLoginJsonEncodeTest, ReadsBareValuesAndWritesOnlyContainers) {
  EXPECT_EQ(VMLoginJsonEncode::JasonStringToArrayOrNSDictionary("3"), Value(3));
  EXPECT_EQ(VMLoginJsonEncode::JasonStringToArrayOrNSDictionary(" \"x\" "), Value("x"));
  EXPECT_EQ(VMLoginJsonEncode::JasonStringToArrayOrNSDictionary("null"), Value());
  for (const char* bad : {"{", "", "[1,]", "{\"a\":1} x"})
    EXPECT_EQ(VMLoginJsonEncode::JasonStringToArrayOrNSDictionary(bad), std::nullopt) << bad;

  Value object = Value::Dictionary{};
  object.set("uid", "10001");
  object.set("time", 17);
  object.set("list", Value::Array{"a", true});
  auto text = VMLoginJsonEncode::ArrayOrNSDictionaryToJsonString(object);
  ASSERT_TRUE(text);
  EXPECT_NE(text->find('\n'), std::string::npos) << "pretty-printed";
  EXPECT_EQ(VMLoginJsonEncode::JasonStringToArrayOrNSDictionary(*text), object);
  EXPECT_EQ(VMLoginJsonEncode::ArrayOrNSDictionaryToJsonString(Value("bare")), std::nullopt);
  EXPECT_EQ(VMLoginJsonEncode::ArrayOrNSDictionaryToJsonString(
                Value(Value::Array{Value(std::numeric_limits<double>::infinity())})),
            std::nullopt);
}

}  // namespace
