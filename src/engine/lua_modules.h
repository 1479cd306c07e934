// The engine's further script-module registrations, called in start-up order. The network module
// (engine/network/lua_network.h) and the skeleton module (skeleton/lua_skeleton.h) have their own
// headers; the rest have nothing to offer headless and register only an empty module table.
#pragma once

#include <lua.hpp>

int register_cocosdenshion_module(lua_State* L);
int register_cocosbuilder_module(lua_State* L);
int register_cocostudio_module(lua_State* L);
int register_ui_moudle(lua_State* L);
int register_extension_module(lua_State* L);
int register_cocos3d_module(lua_State* L);
int register_audioengine_module(lua_State* L);
