// The result record's console description.
#include "account/VMLoginResult.h"

// Looks the type string up in kVMLoginTypes, so "LoginType_Reg" prints as "注册登录"; an unlisted type
// leaves that label blank.
std::string VMLoginResult::description() const {
  std::string kind;
  for (const auto& t : kVMLoginTypes) {
    if (type_ == t.type) kind = t.description;
  }
  return "type:" + kind + "\nuid:" + uid_ + "\nusername:" + uname_ + "\naccount:" + account_ +
         "\naccountid:" + accountid_ + "\nguestid:" + guestid_ + "\nmobileInfo:" + mobileInfo_ +
         "\n";
}
