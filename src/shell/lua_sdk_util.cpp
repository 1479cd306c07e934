// Script bindings of "SDKUtil". Arguments are tested before any native object exists, so the
// script error never jumps over a destructor; C++ exceptions of the native side become the same
// script error once their catch block has ended.
#include "shell/lua_sdk_util.h"

#include <string>

#include "engine/tolua.h"
#include "shell/SDKUtil.h"

namespace {

const char kClass[] = "SDKUtil";
// tolua_error takes the "#f" prefix as the mark of a wrong-argument error and adds the type
// details from err; nativeFailed skips these two characters.
const char kError[] = "#ferror in function 'SDKUtil'.";

// Argument 1 the class table, argument 2 a string (a number passes; so does nil, read as "").
void checkTextArg(lua_State* L) {
  tolua_Error err{};
  if (!tolua_isusertable(L, 1, kClass, 0, &err) || !tolua_isstring(L, 2, 0, &err)) {
    tolua_error(L, kError, &err);
  }
}

// Keeps the full length, so zero bytes inside the text survive. lua_isstring accepts numbers too,
// while nil and other types give an empty string.
std::string textArg(lua_State* L) {
  size_t len = 0;
  const char* s = lua_isstring(L, 2) ? lua_tolstring(L, 2, &len) : nullptr;
  return s ? std::string(s, len) : std::string();
}

// Call it only when no C++ object with a destructor is alive in the calling frames, since
// luaL_error may leave by a jump and does not return.
int nativeFailed(lua_State* L) {
  return luaL_error(L, "%s", kError + 2);
}

// Records the failure in a flag and raises the script error only after the handler has ended;
// raising it inside the catch block would jump out of a live exception.
template <class F>
int noResult(lua_State* L, F&& f) {
  bool ok = true;
  try {
    f();
  } catch (...) {
    ok = false;
  }
  return ok ? 0 : nativeFailed(L);
}

template <class F>
int textResult(lua_State* L, F&& f) {
  bool ok = true;
  {
    // The inner block ends the string's life before nativeFailed can jump; on success
    // lua_pushlstring has copied the bytes by then.
    std::string text;
    try {
      text = f();
    } catch (...) {
      ok = false;
    }
    if (ok) lua_pushlstring(L, text.data(), text.size());
  }
  return ok ? 1 : nativeFailed(L);
}

int lua_payment(lua_State* L) {
  checkTextArg(L);
  return noResult(L, [&] { SDKUtil::payment(textArg(L)); });
}

int lua_submit_extend_data(lua_State* L) {
  checkTextArg(L);
  return noResult(L, [&] { SDKUtil::submitExtendData(textArg(L)); });
}

int lua_open_login(lua_State* L) {
  // No argument is read, so neither the class table nor extra arguments are tested.
  return noResult(L, SDKUtil::openLogin);
}

int lua_open_logout(lua_State* L) {
  return noResult(L, SDKUtil::openLogOut);
}

int lua_get_login_info(lua_State* L) {
  return textResult(L, SDKUtil::getLoginInfo);
}

int lua_open_anti_addiction(lua_State* L) {
  return noResult(L, SDKUtil::openAntiAddiction);
}

int lua_more_api(lua_State* L) {
  checkTextArg(L);
  return textResult(L, [&] { return SDKUtil::moreApi(textArg(L)); });
}

int lua_set_push_info(lua_State* L) {
  checkTextArg(L);
  return noResult(L, [&] { SDKUtil::setPushInfo(textArg(L)); });
}

int lua_get_push_message_info(lua_State* L) {
  return textResult(L, SDKUtil::getPushMessageInfo);
}

int lua_share_sdk_info(lua_State* L) {
  checkTextArg(L);
  return noResult(L, [&] { SDKUtil::shareSDK(textArg(L)); });
}

// The null pair marks the end of the list.
const luaL_Reg kFunctions[] = {
    {"payment", lua_payment},
    {"submitExtendData", lua_submit_extend_data},
    {"openLogin", lua_open_login},
    {"openLogOut", lua_open_logout},
    {"getLoginInfo", lua_get_login_info},
    {"openAntiAddiction", lua_open_anti_addiction},
    {"moreApi", lua_more_api},
    {"setPushInfo", lua_set_push_info},
    {"getPushMessageInfo", lua_get_push_message_info},
    {"shareSDK", lua_share_sdk_info},
    {nullptr, nullptr},
};

}  // namespace

int tolua_sdk_util_reg_function(lua_State* L) {
  tolua_static_class(L, kClass, "cc.Ref", kFunctions);
  return 1;
}
