// The outcome of one successful sign-in, and the login types it can carry.
#pragma once

#include <memory>
#include <string>

// Shared between the login flow that fills it and the host callback that reads it.
class VMLoginResult {
 public:
  static std::shared_ptr<VMLoginResult> init() { return std::make_shared<VMLoginResult>(); }

  const std::string& type() const { return type_; }
  void setType(std::string v) { type_ = std::move(v); }
  const std::string& uid() const { return uid_; }
  void setUid(std::string v) { uid_ = std::move(v); }
  const std::string& uname() const { return uname_; }
  void setUname(std::string v) { uname_ = std::move(v); }
  const std::string& token() const { return token_; }
  void setToken(std::string v) { token_ = std::move(v); }
  const std::string& account() const { return account_; }
  void setAccount(std::string v) { account_ = std::move(v); }
  const std::string& accountid() const { return accountid_; }
  void setAccountid(std::string v) { accountid_ = std::move(v); }
  const std::string& guestid() const { return guestid_; }
  void setGuestid(std::string v) { guestid_ = std::move(v); }
  const std::string& mobileInfo() const { return mobileInfo_; }
  void setMobileInfo(std::string v) { mobileInfo_ = std::move(v); }

  // For the console: seven labelled lines; the token is never part of it.
  std::string description() const;

 private:
  std::string type_, uid_, uname_, token_, account_, accountid_, guestid_, mobileInfo_;
};

// The login types: the login result's "mod" value, the type string the scripts see, and the
// words the console shows for it.
struct VMLoginType {
  const char* mod;
  const char* type;
  const char* description;
};
inline constexpr VMLoginType kVMLoginTypes[] = {
    {"callbackLogin", "LoginType_Common", "普通登录"},
    {"callbackReg", "LoginType_Reg", "注册登录"},
    {"callbackGuest", "LoginType_Quick_Visitor", "游客登录"},
    {"callbackHistory", "LoginType_Quick_History", "历史登录"},
    {"callbackIrm", "LoginType_Quick_Irm", "霜衡登录"},
    {"callbackBinding", "LoginType_Binding", "绑定登录"},
    {"callbackTl", "LoginType_Tl", "托瓦登录"},
};
