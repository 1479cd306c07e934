-- Loads the hero skeleton from its binary file through the skeleton script class and prints what
-- it holds.
local M = {}

function M.run()
  if not sk then
    print("skeleton: module not registered")
    return
  end
  local node = sk.SkeletonAnimation:create("res/hero.skel", "res/hero.atlas", 1)
  if not node then
    print("skeleton: res/hero.skel could not be loaded")
    return
  end
  print(string.format("skeleton: %s (version %s), %gx%g", "res/hero.skel", node:getVersion(),
                      node:getWidth(), node:getHeight()))
  print(string.format("  %d bones: %s", node:getBoneCount(), table.concat(node:getBoneNames(), ", ")))
  print(string.format("  %d slots, %d skins (%s), %d events", node:getSlotCount(),
                      node:getSkinCount(), table.concat(node:getSkinNames(), ", "),
                      node:getEventCount()))
  for _, name in ipairs(node:getAnimationNames()) do
    print(string.format("  animation %s: %.2f s", name, node:getAnimationDuration(name)))
  end
  if node:setAnimation("walk", true) then
    print("  playing: " .. node:getCurrentAnimation())
  end
end

return M
