// Registration of the script class "SDKUtil" on the engine's script state.
#pragma once

struct lua_State;

// Declares the class table "SDKUtil" (derived from "cc.Ref") with its ten functions. Returns 1.
int tolua_sdk_util_reg_function(lua_State* L);
