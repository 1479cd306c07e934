// Bindings for the skeleton nodes. A node is a userdata holding its owning pointer; its metatable
// is the class table, and __gc releases the node with the skeleton data it owns.
#include "skeleton/lua_skeleton.h"

#include <memory>

#include "engine/tolua.h"
#include "skeleton/SkeletonRenderer.h"

namespace {

// Lets scripts create skeleton nodes and query or drive them. The create functions load a node and
// wrap it in a Box whose metatable is the class table; the getters and animation methods recover
// that node through checkNode, which raises a Lua error for a wrong self, and then push their
// results. The two type names serve both as registry keys for the metatables and as the expected
// type in argument errors. register_skeleton_module must run before a node is created, so that
// create finds the metatables to attach.
const char kRenderer[] = "sk.SkeletonRenderer";
const char kAnimation[] = "sk.SkeletonAnimation";

// Lives in memory that Lua allocates and frees without running a C++ destructor, so it holds a raw
// pointer and node_gc does the delete.
struct Box {
  sk::SkeletonRenderer* node;
  // Set once by create; it is what permits checkAnimation's downcast.
  bool animated;
};

// The box at `lo` when it is one of our nodes, else null.
Box* toBox(lua_State* L, int lo) {
  void* p = lua_touserdata(L, lo);
  // Without a metatable lua_getmetatable pushes nothing, so this early return leaves the stack
  // balanced.
  if (!p || !lua_getmetatable(L, lo)) return nullptr;
  luaL_getmetatable(L, kRenderer);
  luaL_getmetatable(L, kAnimation);
  // The stack holds the object's metatable at -3, then kRenderer's and kAnimation's. Comparing
  // identity rejects userdata of other bindings before the cast to Box.
  const bool ours = lua_rawequal(L, -1, -3) || lua_rawequal(L, -2, -3);
  lua_pop(L, 3);
  return ours ? static_cast<Box*>(p) : nullptr;
}

// The node behind `self`; raises the tolua-style argument error otherwise.
sk::SkeletonRenderer* checkNode(lua_State* L, const char* fn, const char* type = kRenderer) {
  Box* box = toBox(L, 1);
  // The type test compares pointers, so callers must pass kRenderer or kAnimation themselves, not
  // an equal string. Asking for kRenderer accepts both kinds of node. A null node means __gc has
  // already run on this box.
  if (box && box->node && (type == kRenderer || box->animated)) return box->node;
  tolua_Error err;
  err.index = 1;
  err.type = type;
  lua_pushfstring(L, "#ferror in function '%s'.", fn);
  tolua_error(L, lua_tostring(L, -1), &err);
  return nullptr;
}

// The data belongs to the node, so callers use it within the call and keep no pointer to it.
const skSkeletonData* checkData(lua_State* L, const char* fn) {
  return checkNode(L, fn)->getSkeletonData();
}

int create(lua_State* L, const char* type, bool animated) {
  tolua_Error err;
  if (!tolua_isusertable(L, 1, type, 0, &err) || !tolua_isstring(L, 2, 0, &err) ||
      !tolua_isstring(L, 3, 0, &err) || !tolua_isnumber(L, 4, 1, &err) ||
      !tolua_isnoobj(L, 5, &err)) {
    tolua_error(L, "#ferror in function 'create'.", &err);
  }
  const char* skeletonFile = tolua_tostring(L, 2, nullptr);
  const char* atlasFile = tolua_tostring(L, 3, nullptr);
  // A null name gives the script nil instead of reaching createWithFile.
  if (!skeletonFile || !atlasFile) {
    lua_pushnil(L);
    return 1;
  }
  // The scale is optional; without a fourth argument it is 1.
  const float scale = static_cast<float>(tolua_tonumber(L, 4, 1));
  std::unique_ptr<sk::SkeletonRenderer> node;
  if (animated) {
    node = sk::SkeletonAnimation::createWithFile(skeletonFile, atlasFile, scale);
  } else {
    node = sk::SkeletonRenderer::createWithFile(skeletonFile, atlasFile, scale);
  }
  // A failed load still yields a node object, recognised by its missing skeleton; the unique_ptr
  // destroys it on this return.
  if (!node->getSkeleton()) {
    lua_pushnil(L);
    return 1;
  }
  auto* box = static_cast<Box*>(lua_newuserdata(L, sizeof(Box)));
  // Ownership passes to the box. Both fields are filled before the metatable is attached, so __gc
  // cannot see an unset pointer.
  box->node = node.release();
  box->animated = animated;
  luaL_getmetatable(L, type);
  lua_setmetatable(L, -2);
  return 1;
}

int renderer_create(lua_State* L) {
  return create(L, kRenderer, false);
}
int animation_create(lua_State* L) {
  return create(L, kAnimation, true);
}

// Uses toBox, not checkNode, so a foreign argument is ignored rather than raising an error.
// Clearing the pointer makes a second call harmless and makes later method calls fail in
// checkNode.
int node_gc(lua_State* L) {
  if (Box* box = toBox(L, 1)) {
    delete box->node;
    box->node = nullptr;
  }
  return 0;
}

template <typename T>
int pushCount(lua_State* L, const std::vector<T>& table) {
  lua_pushinteger(L, static_cast<lua_Integer>(table.size()));
  return 1;
}

// Elements must be pointer-like with a std::string name. An empty vector gives an empty table, not
// nil.
template <typename T>
int pushNames(lua_State* L, const std::vector<T>& table) {
  lua_createtable(L, static_cast<int>(table.size()), 0);
  for (size_t i = 0; i < table.size(); ++i) {
    lua_pushlstring(L, table[i]->name.data(), table[i]->name.size());
    // Lua arrays start at 1, so table[0] goes to index 1 and ipairs visits every name.
    lua_rawseti(L, -2, static_cast<int>(i + 1));
  }
  return 1;
}

int node_getBoneCount(lua_State* L) {
  return pushCount(L, checkData(L, "getBoneCount")->bones);
}
int node_getSlotCount(lua_State* L) {
  return pushCount(L, checkData(L, "getSlotCount")->slots);
}
int node_getSkinCount(lua_State* L) {
  return pushCount(L, checkData(L, "getSkinCount")->skins);
}
int node_getEventCount(lua_State* L) {
  return pushCount(L, checkData(L, "getEventCount")->events);
}
int node_getAnimationCount(lua_State* L) {
  return pushCount(L, checkData(L, "getAnimationCount")->animations);
}
int node_getIkConstraintCount(lua_State* L) {
  return pushCount(L, checkData(L, "getIkConstraintCount")->ikConstraints);
}
int node_getBoneNames(lua_State* L) {
  return pushNames(L, checkData(L, "getBoneNames")->bones);
}
int node_getSlotNames(lua_State* L) {
  return pushNames(L, checkData(L, "getSlotNames")->slots);
}
int node_getSkinNames(lua_State* L) {
  return pushNames(L, checkData(L, "getSkinNames")->skins);
}
int node_getAnimationNames(lua_State* L) {
  return pushNames(L, checkData(L, "getAnimationNames")->animations);
}

// Looks the name up in the loaded data, so it works on both node kinds and for animations that are
// not playing.
int node_getAnimationDuration(lua_State* L) {
  const skSkeletonData* data = checkData(L, "getAnimationDuration");
  const char* name = luaL_checkstring(L, 2);
  const skAnimation* anim = skSkeletonData_findAnimation(data, name);
  if (anim) {
    lua_pushnumber(L, anim->duration);
  } else {
    lua_pushnil(L);
  }
  return 1;
}

int node_getVersion(lua_State* L) {
  // The reference stays valid while the string is pushed, because self is still on the stack and
  // keeps the node alive.
  const std::string& v = checkData(L, "getVersion")->version;
  lua_pushlstring(L, v.data(), v.size());
  return 1;
}

int node_getHash(lua_State* L) {
  const std::string& v = checkData(L, "getHash")->hash;
  lua_pushlstring(L, v.data(), v.size());
  return 1;
}

int node_getWidth(lua_State* L) {
  lua_pushnumber(L, checkData(L, "getWidth")->width);
  return 1;
}

int node_getHeight(lua_State* L) {
  lua_pushnumber(L, checkData(L, "getHeight")->height);
  return 1;
}

// The static_cast is valid only because checkNode, given kAnimation, insists on box->animated,
// which create sets together with building a SkeletonAnimation.
sk::SkeletonAnimation* checkAnimation(lua_State* L, const char* fn) {
  return static_cast<sk::SkeletonAnimation*>(checkNode(L, fn, kAnimation));
}

int animation_setAnimation(lua_State* L) {
  sk::SkeletonAnimation* node = checkAnimation(L, "setAnimation");
  const char* name = luaL_checkstring(L, 2);
  // A missing argument counts as false, but the number 0 counts as true in Lua.
  const bool loop = lua_toboolean(L, 3);
  lua_pushboolean(L, node->setAnimation(name, loop));
  return 1;
}

int animation_getCurrentAnimation(lua_State* L) {
  const skAnimation* anim = checkAnimation(L, "getCurrentAnimation")->getCurrent();
  if (anim) {
    lua_pushlstring(L, anim->name.data(), anim->name.size());
  } else {
    lua_pushnil(L);
  }
  return 1;
}

int animation_update(lua_State* L) {
  sk::SkeletonAnimation* node = checkAnimation(L, "update");
  node->update(static_cast<float>(luaL_checknumber(L, 2)));
  return 0;
}

// The null entry ends the loop in registerClass and must stay last.
const luaL_Reg kRendererMethods[] = {
    {"create", renderer_create},
    {"getBoneCount", node_getBoneCount},
    {"getSlotCount", node_getSlotCount},
    {"getSkinCount", node_getSkinCount},
    {"getEventCount", node_getEventCount},
    {"getAnimationCount", node_getAnimationCount},
    {"getIkConstraintCount", node_getIkConstraintCount},
    {"getBoneNames", node_getBoneNames},
    {"getSlotNames", node_getSlotNames},
    {"getSkinNames", node_getSkinNames},
    {"getAnimationNames", node_getAnimationNames},
    {"getAnimationDuration", node_getAnimationDuration},
    {"getVersion", node_getVersion},
    {"getHash", node_getHash},
    {"getWidth", node_getWidth},
    {"getHeight", node_getHeight},
    {"__gc", node_gc},
    {nullptr, nullptr},
};

// The getters are inherited from kRenderer. Lua looks for __gc only in the userdata's own
// metatable, so it has to be listed again here.
const luaL_Reg kAnimationMethods[] = {
    {"create", animation_create},
    {"setAnimation", animation_setAnimation},
    {"getCurrentAnimation", animation_getCurrentAnimation},
    {"update", animation_update},
    {"__gc", node_gc},
    {nullptr, nullptr},
};

void registerClass(lua_State* L, const char* lname, const char* type, const char* base,
                   const luaL_Reg* methods) {
  // No collector is passed, since __gc comes with the method list.
  tolua_cclass(L, lname, type, base, nullptr);
  tolua_beginmodule(L, lname);
  for (const luaL_Reg* m = methods; m->name; ++m) tolua_function(L, m->name, m->func);
  tolua_endmodule(L);
}

}  // namespace

int register_skeleton_module(lua_State* L) {
  tolua_open(L);
  // Both types are registered first because the class definitions refer to them by name. Each
  // beginmodule needs its endmodule to keep the stack level.
  tolua_usertype(L, kRenderer);
  tolua_usertype(L, kAnimation);
  tolua_module(L, nullptr, 0);
  tolua_beginmodule(L, nullptr);
  tolua_module(L, "sk", 0);
  tolua_beginmodule(L, "sk");
  registerClass(L, "SkeletonRenderer", kRenderer, "cc.Ref", kRendererMethods);
  registerClass(L, "SkeletonAnimation", kAnimation, kRenderer, kAnimationMethods);
  tolua_endmodule(L);
  tolua_endmodule(L);
  return 1;
}
