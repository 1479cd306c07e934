// The order record read from the game's dictionary.
#include <gtest/gtest.h>

#include <vector>

#include "payment/VMPaymentObject.h"
#include "platform/Json.h"

namespace {

using platform::Value;

// Text that does not parse fails the test and yields a default Value, so the empty result is not
// dereferenced.
Value json(const char* text) {
  auto v = platform::parseJson(text);
  EXPECT_TRUE(v) << text;
  return v ? *v : Value();
}

// The expected lists below rely on this order, source type first and product memo last.
std::vector<Value> fields(const VMPaymentObject& o) {
  return {o.sourceType(), o.gameID(),    o.areaID(),    o.userID(),      o.roleID(),
          o.price(),      o.goodsName(), o.productId(), o.productName(), o.productMemo()};
}

// A null pointer, an empty dictionary and one with a misspelt key all give the same defaults: the
// number 0 for the source type and empty texts for the other nine.
TEST(VMPaymentObjectTest, AbsentDictionaryOrKeysGiveZeroAndEmptyTexts) {
  std::vector<Value> defaults = {Value(0), "", "", "", "", "", "", "", "", ""};
  Value empty = Value::Dictionary{};
  // "PaymentGameID" with a capital P is not the game id key.
  Value wrongCase = json(R"({"PaymentGameID": "g1"})");
  // The element type is spelled out because nullptr and the two addresses share no type that the
  // loop could deduce.
  for (const Value* data : std::vector<const Value*>{nullptr, &empty, &wrongCase}) {
    EXPECT_EQ(fields(VMPaymentObject(data)), defaults);
  }
}

// A price of 6 stays a number, and the null goods name stays null rather than becoming the empty
// text that an absent key gives.
TEST(VMPaymentObjectTest, KeepsEachValueUnconverted) {
  Value data = json(R"({"kPaymentSourceType": -1, "paymentGameID": "g", "PaymentAreaID": "a",
      "PaymentUserID": "u", "PaymentRoleID": "r", "PaymentPrice": 6, "PaymentGoodsName": null,
      "PaymentProductId": "pid", "PaymentProductName": "pn", "PaymentProductMemo": "m"})");
  std::vector<Value> expected = {Value(-1), "g",     "a",   "u",  "r",
                                 Value(6),  Value(), "pid", "pn", "m"};
  EXPECT_EQ(fields(VMPaymentObject(&data)), expected);
}

}  // namespace
