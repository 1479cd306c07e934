// Script classes "sk.SkeletonRenderer" and "sk.SkeletonAnimation".
//
//   local node = sk.SkeletonAnimation:create("res/hero.skel", "res/hero.atlas", 1)
//   if node then
//     print(node:getBoneCount(), node:getSlotCount(), node:getAnimationCount())
//     for _, name in ipairs(node:getAnimationNames()) do
//       print(name, node:getAnimationDuration(name))
//     end
//     node:setAnimation("walk", true)  -- SkeletonAnimation only
//   end
//
// create(skeletonFile, atlasFile[, scale]) gives nil when no skeleton could be loaded (the reason
// is in the log). Getters: getBoneCount, getSlotCount, getSkinCount, getEventCount,
// getAnimationCount, getIkConstraintCount; getBoneNames, getSlotNames, getSkinNames,
// getAnimationNames (arrays of strings); getAnimationDuration(name) (nil when unknown);
// getVersion, getHash, getWidth, getHeight. SkeletonAnimation adds setAnimation(name, loop) (a
// boolean), getCurrentAnimation (name or nil) and update(delta).
#pragma once

#include <lua.hpp>

int register_skeleton_module(lua_State* L);
