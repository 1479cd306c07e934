// Script listeners and callbacks are remembered here so that closing the state can detach them
// from the long-lived director first.
#include "engine/lua_cocos2d.h"

#include <map>
#include <memory>
#include <string>

#include "engine/Director.h"
#include "engine/LuaEngine.h"
#include "engine/tolua.h"

namespace cocos2d {

namespace {

// Lets scripts use the director, its event dispatcher and its scheduler. Script objects are small
// tables with a class metatable, and the native functions behind them work on the one Director. A
// script callback is pinned in the Lua registry, wrapped in a C++ closure handed to the dispatcher
// or scheduler, and recorded per state under an id the script can later use to remove it. When it
// fires, the closure looks up the stack that owns the state and calls the handler with one
// argument.
struct ScriptListener {
  std::shared_ptr<EventListenerCustom> listener;
  int handler;
};

// Both maps draw ids from nextId, so a listener and a scheduled entry of one state never share a
// number. Ids start at 1, which leaves 0 to mean no match.
struct Registry {
  std::map<int, ScriptListener> listeners;
  std::map<int, int> scheduled;  // entry id -> handler
  int nextId = 1;
};

std::map<lua_State*, Registry>& registries() {
  static std::map<lua_State*, Registry> r;
  return r;
}

// The scheduler replaces an entry whose key is already in use, so the key joins state and id: id 3
// ends in ":3". Unscheduling must rebuild exactly this text.
std::string scheduleKey(lua_State* L, int id) {
  return "script:" + std::to_string(reinterpret_cast<uintptr_t>(L)) + ":" + std::to_string(id);
}

// Makes a new table on each call. The metatable must already be registered under `type`; otherwise
// luaL_getmetatable pushes nil and the object has no methods.
int pushInstance(lua_State* L, const char* type) {
  lua_newtable(L);
  luaL_getmetatable(L, type);
  lua_setmetatable(L, -2);
  return 1;
}

// The stack that owns L, for calling handlers (there is only ever one state).
LuaStack* stackFor(lua_State* L) {
  LuaEngine* e = LuaEngine::getInstance();
  // Null when the engine is absent or runs another state; the callbacks then return without
  // touching L.
  return e && e->getLuaStack()->getLuaState() == L ? e->getLuaStack() : nullptr;
}

int director_getInstance(lua_State* L) {
  return pushInstance(L, "cc.Director");
}
int director_getEventDispatcher(lua_State* L) {
  return pushInstance(L, "cc.EventDispatcher");
}
int director_getScheduler(lua_State* L) {
  return pushInstance(L, "cc.Scheduler");
}
int director_pause(lua_State*) {
  Director::getInstance()->pause();
  return 0;
}
int director_resume(lua_State*) {
  Director::getInstance()->resume();
  return 0;
}
int director_isPaused(lua_State* L) {
  lua_pushboolean(L, Director::getInstance()->isPaused());
  return 1;
}
int director_getAnimationInterval(lua_State* L) {
  lua_pushnumber(L, Director::getInstance()->getAnimationInterval());
  return 1;
}
int director_getTotalFrames(lua_State* L) {
  lua_pushnumber(L, static_cast<lua_Number>(Director::getInstance()->getTotalFrames()));
  return 1;
}

int event_getEventName(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  // Reads the field that the listener closure fills in before it calls the script.
  lua_getfield(L, 1, "name");
  return 1;
}

int dispatcher_addCustomEventListener(lua_State* L) {
  // Scripts call with a colon, so index 1 is the object itself and the real arguments start at 2.
  // The checks raise a Lua error, so they come before anything is stored.
  const char* name = luaL_checkstring(L, 2);
  luaL_checktype(L, 3, LUA_TFUNCTION);
  Registry& reg = registries()[L];
  int id = reg.nextId++;
  lua_pushvalue(L, 3);
  // luaL_ref pops the copy and keeps the function from being collected until luaL_unref. The
  // closure carries only the resulting number.
  int handler = luaL_ref(L, LUA_REGISTRYINDEX);
  auto listener = Director::getInstance()->getEventDispatcher()->addCustomEventListener(
      name, [L, handler](EventCustom* e) {
        LuaStack* stack = stackFor(L);
        if (!stack) return;
        pushInstance(L, "cc.EventCustom");
        lua_pushstring(L, e->getEventName().c_str());
        lua_setfield(L, -2, "name");
        stack->executeFunctionByHandler(handler, 1);
      });
  // The C++ listener is kept because removal needs it, while the script gets just a table holding
  // the id.
  reg.listeners[id] = ScriptListener{listener, handler};
  pushInstance(L, "cc.EventListenerCustom");
  lua_pushinteger(L, id);
  lua_setfield(L, -2, "id");
  lua_pushstring(L, name);
  lua_setfield(L, -2, "name");
  return 1;
}

int dispatcher_removeEventListener(lua_State* L) {
  luaL_checktype(L, 2, LUA_TTABLE);
  lua_getfield(L, 2, "id");
  // A missing or non-numeric id reads as 0, which no listener has, so the call does nothing. The
  // same holds for a listener removed twice.
  int id = static_cast<int>(lua_tointeger(L, -1));
  lua_pop(L, 1);
  Registry& reg = registries()[L];
  auto it = reg.listeners.find(id);
  if (it == reg.listeners.end()) return 0;
  // Detach before releasing the handler: Lua may give a freed reference number to the next
  // luaL_ref, and a listener still attached would then call the wrong function.
  Director::getInstance()->getEventDispatcher()->removeEventListener(it->second.listener);
  luaL_unref(L, LUA_REGISTRYINDEX, it->second.handler);
  reg.listeners.erase(it);
  return 0;
}

int dispatcher_dispatchCustomEvent(lua_State* L) {
  const char* name = luaL_checkstring(L, 2);
  if (!Director::getInstance()->getEventDispatcher()->dispatchCustomEvent(name))
    return luaL_error(L, "dispatchCustomEvent: events nested too deeply (%s)", name);
  return 0;
}

int scheduler_scheduleScriptFunc(lua_State* L) {
  luaL_checktype(L, 2, LUA_TFUNCTION);
  // Left out, the interval is 0, meaning every update. Further arguments are ignored.
  float interval = static_cast<float>(luaL_optnumber(L, 3, 0));
  Registry& reg = registries()[L];
  int id = reg.nextId++;
  lua_pushvalue(L, 2);
  int handler = luaL_ref(L, LUA_REGISTRYINDEX);
  reg.scheduled[id] = handler;
  Director::getInstance()->getScheduler()->schedule(
      [L, handler](float dt) {
        LuaStack* stack = stackFor(L);
        if (!stack) return;
        lua_pushnumber(L, dt);
        stack->executeFunctionByHandler(handler, 1);
      },
      scheduleKey(L, id), interval);
  lua_pushinteger(L, id);
  return 1;
}

int scheduler_unscheduleScriptEntry(lua_State* L) {
  int id = static_cast<int>(luaL_checkinteger(L, 2));
  Registry& reg = registries()[L];
  auto it = reg.scheduled.find(id);
  if (it == reg.scheduled.end()) return 0;
  // Same order as for listeners: stop the callback, then free its reference, then erase the record
  // that `it` points to.
  Director::getInstance()->getScheduler()->unschedule(scheduleKey(L, id));
  luaL_unref(L, LUA_REGISTRYINDEX, it->second);
  reg.scheduled.erase(it);
  return 0;
}

}  // namespace

// The type names must match those given to pushInstance, and each tolua_beginmodule needs its
// tolua_endmodule. The last three close "Scheduler", "cc" and the global table.
void register_cocos2d_bindings(lua_State* L) {
  tolua_usertype(L, "cc.Ref");
  tolua_beginmodule(L, nullptr);
  tolua_module(L, "cc", 0);
  tolua_beginmodule(L, "cc");
  tolua_cclass(L, "Ref", "cc.Ref", "", nullptr);
  tolua_cclass(L, "Director", "cc.Director", "cc.Ref", nullptr);
  tolua_beginmodule(L, "Director");
  tolua_function(L, "getInstance", director_getInstance);
  tolua_function(L, "getEventDispatcher", director_getEventDispatcher);
  tolua_function(L, "getScheduler", director_getScheduler);
  tolua_function(L, "pause", director_pause);
  tolua_function(L, "resume", director_resume);
  tolua_function(L, "isPaused", director_isPaused);
  tolua_function(L, "getAnimationInterval", director_getAnimationInterval);
  tolua_function(L, "getTotalFrames", director_getTotalFrames);
  tolua_endmodule(L);
  tolua_cclass(L, "EventDispatcher", "cc.EventDispatcher", "cc.Ref", nullptr);
  tolua_beginmodule(L, "EventDispatcher");
  tolua_function(L, "addCustomEventListener", dispatcher_addCustomEventListener);
  tolua_function(L, "removeEventListener", dispatcher_removeEventListener);
  tolua_function(L, "dispatchCustomEvent", dispatcher_dispatchCustomEvent);
  tolua_endmodule(L);
  tolua_cclass(L, "EventCustom", "cc.EventCustom", "cc.Ref", nullptr);
  tolua_beginmodule(L, "EventCustom");
  tolua_function(L, "getEventName", event_getEventName);
  tolua_endmodule(L);
  tolua_cclass(L, "EventListenerCustom", "cc.EventListenerCustom", "cc.Ref", nullptr);
  tolua_cclass(L, "Scheduler", "cc.Scheduler", "cc.Ref", nullptr);
  tolua_beginmodule(L, "Scheduler");
  tolua_function(L, "scheduleScriptFunc", scheduler_scheduleScriptFunc);
  tolua_function(L, "unscheduleScriptEntry", scheduler_unscheduleScriptEntry);
  tolua_endmodule(L);
  tolua_endmodule(L);
  tolua_endmodule(L);
}

void unregister_cocos2d_bindings(lua_State* L) {
  // find() avoids creating an empty record for an unknown state, so a repeated call does nothing.
  auto it = registries().find(L);
  if (it == registries().end()) return;
  Director* d = Director::getInstance();
  for (auto& [id, l] : it->second.listeners)
    d->getEventDispatcher()->removeEventListener(l.listener);
  // Handlers are not released one by one, since the Lua registry holding them goes away when the
  // state is closed.
  for (auto& [id, h] : it->second.scheduled) d->getScheduler()->unschedule(scheduleKey(L, id));
  registries().erase(it);
}

}  // namespace cocos2d
