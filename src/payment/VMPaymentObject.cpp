// Keys are read in declaration order; a present value is stored as it is, null markers included.
#include "payment/VMPaymentObject.h"

// Fills the ten fields of a payment order from a dictionary, one lookup per key, with a default
// wherever nothing is found. The lookups match these key texts exactly, so changing a single
// letter makes that field fall back to its default without any error.
const char* const kPaymentSourceType = "kPaymentSourceType";
const char* const kPaymentGameID = "paymentGameID";
const char* const kPaymentAreaID = "PaymentAreaID";
const char* const kPaymentUserID = "PaymentUserID";
const char* const kPaymentRoleID = "PaymentRoleID";
const char* const kPaymentPrice = "PaymentPrice";
const char* const kPaymentGoodsName = "PaymentGoodsName";
const char* const kPaymentProductId = "PaymentProductId";
const char* const kPaymentProductName = "PaymentProductName";
const char* const kPaymentProductMemo = "PaymentProductMemo";

void VMPaymentObject::initWithData(const Value* data) {
  // A null dictionary skips the lookup, so calling initWithData again without data resets all ten
  // fields to their defaults instead of keeping earlier values.
  auto read = [data](const char* key, Value fallback) {
    const Value* v = data ? data->find(key) : nullptr;
    return v ? *v : fallback;
  };
  sourceType_ = read(kPaymentSourceType, Value(0));
  gameID_ = read(kPaymentGameID, Value(""));
  areaID_ = read(kPaymentAreaID, Value(""));
  userID_ = read(kPaymentUserID, Value(""));
  roleID_ = read(kPaymentRoleID, Value(""));
  price_ = read(kPaymentPrice, Value(""));
  goodsName_ = read(kPaymentGoodsName, Value(""));
  productId_ = read(kPaymentProductId, Value(""));
  productName_ = read(kPaymentProductName, Value(""));
  productMemo_ = read(kPaymentProductMemo, Value(""));
}
