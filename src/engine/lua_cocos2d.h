// The engine's own script bindings: "cc.Ref", the director, its event dispatcher (custom-event
// listeners by name) and its scheduler (script callbacks per frame or interval).
//
//   local d = cc.Director:getInstance()
//   local listener = d:getEventDispatcher():addCustomEventListener("pay_success", function(e)
//     print(e:getEventName())
//   end)
//   d:getEventDispatcher():removeEventListener(listener)
//   local id = d:getScheduler():scheduleScriptFunc(function(dt) end, 0, false)
//   d:getScheduler():unscheduleScriptEntry(id)
#pragma once

#include <lua.hpp>

namespace cocos2d {
void register_cocos2d_bindings(lua_State* L);
// Removes every listener and scheduled callback that points into L (before L is closed).
void unregister_cocos2d_bindings(lua_State* L);
}  // namespace cocos2d
