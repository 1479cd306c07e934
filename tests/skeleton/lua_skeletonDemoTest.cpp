// The demo bundle's skeleton script on a real LuaJIT state.
#include <gtest/gtest.h>

#include <lua.hpp>

#include "engine/FileUtils.h"
#include "skeleton/lua_skeleton.h"
#include "support/LuaChunk.h"
#include "support/TestSupport.h"

namespace {

// The committed demo bundle's skeleton loads through the demo script.
TEST(lua_skeletonDemoTest, DemoScriptPrintsTheHeroSkeleton) {
  const auto demo = testsupport::sourceDir() / "demo";
  // The search paths live in a shared instance, so they are saved here and put back at the end for
  // the tests that run later.
  auto saved = cocos2d::FileUtils::getInstance()->getSearchPaths();
  cocos2d::FileUtils::getInstance()->setSearchPaths({demo.string()});
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  register_skeleton_module(L);
  const std::string code = "package.path = '" + demo.string() + R"lua(/?.lua;' .. package.path
    local out = {}
    print = function(s) out[#out + 1] = s end
    require("src.demo_skeleton").run()
    return table.concat(out, "\n")
  )lua";
  std::string out;
  ASSERT_EQ(testsupport::runLua(L, code, &out), "");
  // Matches only the start of the bone list, which goes on after bone1.
  EXPECT_NE(out.find("6 bones: root, bone1"), std::string::npos) << out;
  EXPECT_NE(out.find("animation walk: 1.25 s"), std::string::npos) << out;
  EXPECT_NE(out.find("playing: walk"), std::string::npos) << out;
  lua_close(L);
  cocos2d::FileUtils::getInstance()->setSearchPaths(saved);
}

}  // namespace
