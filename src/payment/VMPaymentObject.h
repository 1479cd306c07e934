// The two order records: the game order read from a payment order dictionary, and the
// content-provider order. Also the ten keys of the payment order dictionary.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/Value.h"

// Key texts of the payment order dictionary; note "paymentGameID" with a small letter and the
// source type keeping its "k".
extern const char* const kPaymentSourceType;
extern const char* const kPaymentGameID;
extern const char* const kPaymentAreaID;
extern const char* const kPaymentUserID;
extern const char* const kPaymentRoleID;
extern const char* const kPaymentPrice;
extern const char* const kPaymentGoodsName;
extern const char* const kPaymentProductId;
extern const char* const kPaymentProductName;
extern const char* const kPaymentProductMemo;

// Stores whatever the dictionary holds under each key, unconverted: the host is expected to send
// a number and nine texts, and the flow tests the kinds when it builds the page query.
class VMPaymentObject {
 public:
  using Value = platform::Value;

  VMPaymentObject() = default;
  // A missing dictionary (or key) gives the number 0 and "" for the texts.
  explicit VMPaymentObject(const Value* data) { initWithData(data); }
  void initWithData(const Value* data);

  const Value& sourceType() const { return sourceType_; }
  void setSourceType(Value v) { sourceType_ = std::move(v); }
  const Value& gameID() const { return gameID_; }
  void setGameID(Value v) { gameID_ = std::move(v); }
  const Value& areaID() const { return areaID_; }
  void setAreaID(Value v) { areaID_ = std::move(v); }
  const Value& userID() const { return userID_; }
  void setUserID(Value v) { userID_ = std::move(v); }
  const Value& roleID() const { return roleID_; }
  void setRoleID(Value v) { roleID_ = std::move(v); }
  const Value& price() const { return price_; }
  void setPrice(Value v) { price_ = std::move(v); }
  const Value& goodsName() const { return goodsName_; }
  void setGoodsName(Value v) { goodsName_ = std::move(v); }
  const Value& productId() const { return productId_; }
  void setProductId(Value v) { productId_ = std::move(v); }
  const Value& productName() const { return productName_; }
  void setProductName(Value v) { productName_ = std::move(v); }
  const Value& productMemo() const { return productMemo_; }
  void setProductMemo(Value v) { productMemo_ = std::move(v); }

 private:
  Value sourceType_ = Value(0);
  Value gameID_ = Value("");
  Value areaID_ = Value("");
  Value userID_ = Value("");
  Value roleID_ = Value("");
  Value price_ = Value("");
  Value goodsName_ = Value("");
  Value productId_ = Value("");
  Value productName_ = Value("");
  Value productMemo_ = Value("");
};

// The content-provider order: the caller builds it and the flow passes it on unchanged.
class VMPaymentCPData {
 public:
  using Text = std::optional<std::string>;

  int64_t paymentAmount() const { return paymentAmount_; }
  void setPaymentAmount(int64_t v) { paymentAmount_ = v; }
  int64_t paymentAppID() const { return paymentAppID_; }
  void setPaymentAppID(int64_t v) { paymentAppID_ = v; }
  const Text& paymentAccountId() const { return paymentAccountId_; }
  void setPaymentAccountId(Text v) { paymentAccountId_ = std::move(v); }
  const Text& paymentOrderID() const { return paymentOrderID_; }
  void setPaymentOrderID(Text v) { paymentOrderID_ = std::move(v); }
  const Text& paymentMemo() const { return paymentMemo_; }
  void setPaymentMemo(Text v) { paymentMemo_ = std::move(v); }

 private:
  int64_t paymentAmount_ = 0;
  int64_t paymentAppID_ = 0;
  Text paymentAccountId_;
  Text paymentOrderID_;
  Text paymentMemo_;
};
