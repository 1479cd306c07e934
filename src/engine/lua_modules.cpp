// Each module leaves a table in "cc" (or its own namespace) so that scripts can tell it is there.
#include "engine/lua_modules.h"

#include "engine/tolua.h"

namespace {
// Creates placeholder module tables through one helper, which opens the global table, adds `outer`
// and, if given, `inner` inside it, then restores the stack height; the register functions differ
// only in the names they pass.
int registerNamespace(lua_State* L, const char* outer, const char* inner) {
  int top = lua_gettop(L);
  tolua_beginmodule(L, nullptr);
  tolua_module(L, outer, 0);
  // A null `inner` means the module is a global namespace of its own, such as "ccui", rather than
  // a member of "cc".
  if (inner) {
    tolua_beginmodule(L, outer);
    tolua_module(L, inner, 0);
    tolua_endmodule(L);
  }
  tolua_endmodule(L);
  lua_settop(L, top);
  return 1;
}
}  // namespace

int register_cocosdenshion_module(lua_State* L) {
  return registerNamespace(L, "cc", "SimpleAudioEngine");
}
int register_cocosbuilder_module(lua_State* L) {
  return registerNamespace(L, "cc", "CCBReader");
}
int register_cocostudio_module(lua_State* L) {
  return registerNamespace(L, "ccs", nullptr);
}
int register_ui_moudle(lua_State* L) {
  return registerNamespace(L, "ccui", nullptr);
}
int register_extension_module(lua_State* L) {
  return registerNamespace(L, "cc", "extension");
}
int register_cocos3d_module(lua_State* L) {
  return registerNamespace(L, "cc", "Sprite3D");
}
int register_audioengine_module(lua_State* L) {
  return registerNamespace(L, "ccexp", nullptr);
}
