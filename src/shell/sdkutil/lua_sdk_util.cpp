// Script bindings of "SDKUtil", on the shared binding glue of engine/tolua.h.
#include "shell/sdkutil/lua_sdk_util.h"

#include <string>

#include "engine/tolua.h"
#include "shell/sdkutil/SDKUtil.h"

namespace {

// Exposes the static functions of SDKUtil to scripts as the class "SDKUtil". Each wrapper that
// takes text checks its argument first, then runs the native call through this binding, with
// textResult for functions that return a string and noResult for the others. Registration takes
// the class name from the same object.
const tolua::Binding kSDKUtil{"SDKUtil", "#ferror in function 'SDKUtil'."};

// Argument 1 the class table, argument 2 a string (a number passes; so does nil, read as "").
void checkTextArg(lua_State* L) {
  kSDKUtil.checkArgs(L, "s");
}

// A byte string: the bytes after a NUL are kept.
std::string textArg(lua_State* L) {
  // Index 2, because the class table is argument 1: a script calls SDKUtil:payment(text) with a
  // colon.
  return tolua::byteStringArg(L, 2);
}

int lua_payment(lua_State* L) {
  // The check comes before the call, so textArg reads the stack only after the arguments have been
  // checked.
  checkTextArg(L);
  return kSDKUtil.noResult(L, [&] { SDKUtil::payment(textArg(L)); });
}

int lua_submit_extend_data(lua_State* L) {
  checkTextArg(L);
  return kSDKUtil.noResult(L, [&] { SDKUtil::submitExtendData(textArg(L)); });
}

int lua_open_login(lua_State* L) {
  // Functions without a text argument are passed on directly, with no checkTextArg before them.
  return kSDKUtil.noResult(L, SDKUtil::openLogin);
}

int lua_open_logout(lua_State* L) {
  return kSDKUtil.noResult(L, SDKUtil::openLogOut);
}

int lua_get_login_info(lua_State* L) {
  return kSDKUtil.textResult(L, SDKUtil::getLoginInfo);
}

int lua_open_anti_addiction(lua_State* L) {
  return kSDKUtil.noResult(L, SDKUtil::openAntiAddiction);
}

int lua_more_api(lua_State* L) {
  checkTextArg(L);
  return kSDKUtil.textResult(L, [&] { return SDKUtil::moreApi(textArg(L)); });
}

int lua_set_push_info(lua_State* L) {
  checkTextArg(L);
  return kSDKUtil.noResult(L, [&] { SDKUtil::setPushInfo(textArg(L)); });
}

int lua_get_push_message_info(lua_State* L) {
  return kSDKUtil.textResult(L, SDKUtil::getPushMessageInfo);
}

int lua_share_sdk_info(lua_State* L) {
  checkTextArg(L);
  return kSDKUtil.noResult(L, [&] { SDKUtil::shareSDK(textArg(L)); });
}

// The left names are what scripts call, so renaming one breaks its callers, while the wrapper
// names are private to this code. The null pair marks the end of the list and must stay last.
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
  tolua_static_class(L, kSDKUtil.type, "cc.Ref", kFunctions);
  return 1;
}
