// Registration of the script class "SystemUtil" on the engine's script state.
#pragma once

struct lua_State;

// Declares the class table "SystemUtil" (derived from "cc.Ref") with its 31 functions. Returns 1.
int tolua_util_reg_function(lua_State* L);
