// The script classes "sk.SkeletonRenderer" and "sk.SkeletonAnimation" on a real LuaJIT state, with
// files found through the engine's search path.
#include <gtest/gtest.h>

#include <lua.hpp>

#include "engine/FileUtils.h"
#include "skeleton/SkelWriter.h"
#include "skeleton/SkeletonTestUtil.h"
#include "skeleton/lua_skeleton.h"
#include "support/LuaChunk.h"
#include "support/TestSupport.h"

namespace {

// Gives each test a fresh Lua state and its own files. The nodes belong to the Lua state, and
// closing it releases them.
class lua_skeletonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The getter test relies on these sizes: 4 bones, 2 skins and 2 animations.
    skelw::Skeleton s = skelw::makeSample(4, 2, 2, true);
    testsupport::writeFile(dir_ / "res/hero.skel", skelw::writeBinary(s));
    testsupport::writeFile(dir_ / "res/hero.json", skelw::writeJson(s));
    testsupport::writeFile(dir_ / "res/hero.atlas", skelw::writeAtlas(s));
    saved_ = cocos2d::FileUtils::getInstance()->getSearchPaths();
    // The search path is the parent of res, so scripts name files as "res/hero.skel".
    cocos2d::FileUtils::getInstance()->setSearchPaths({dir_.path().string()});
    L_ = luaL_newstate();
    luaL_openlibs(L_);
    register_skeleton_module(L_);
  }
  void TearDown() override {
    lua_close(L_);  // collects the nodes
    cocos2d::FileUtils::getInstance()->setSearchPaths(saved_);
  }

  // Runs a chunk; returns its error message, or "" on success.
  std::string run(const std::string& code) { return testsupport::runLua(L_, code); }

  testsupport::TempDir dir_;
  std::vector<std::string> saved_;
  lua_State* L_ = nullptr;
};

// Runs the same 16 rows four times, for both file formats and both classes, so the two readers
// must agree and the animated class must offer the plain one's getters. `node` is deliberately a
// global: code compiled by loadstring cannot see the chunk's locals. Results are compared after
// tostring, so a count of 4 matches "4".
TEST_F(lua_skeletonTest, GettersDescribeTheLoadedSkeleton) {
  // Each row: an expression over `node`, and its expected value as text.
  const std::string code = R"lua(
    local cases = {
      {"node:getBoneCount()", "4"},
      {"node:getSlotCount()", "4"},
      {"node:getSkinCount()", "2"},
      {"node:getEventCount()", "2"},
      {"node:getAnimationCount()", "2"},
      {"node:getIkConstraintCount()", "1"},
      {"table.concat(node:getBoneNames(), ',')", "root,bone1,bone2,bone3"},
      {"table.concat(node:getSlotNames(), ',')", "slot0,slot1,slot2,slot3"},
      {"table.concat(node:getSkinNames(), ',')", "default,alt"},
      {"table.concat(node:getAnimationNames(), ',')", "anim0,anim1"},
      {"node:getAnimationDuration('anim1')", "1.25"},
      {"tostring(node:getAnimationDuration('nope'))", "nil"},
      {"node:getVersion()", "2.1.27"},
      {"node:getHash()", "Zk3f8VgLq+0"},
      {"node:getWidth()", "210.5"},
      {"node:getHeight()", "480.25"},
    }
    for _, file in ipairs({"res/hero.skel", "res/hero.json"}) do
      for _, class in ipairs({sk.SkeletonRenderer, sk.SkeletonAnimation}) do
        node = class:create(file, "res/hero.atlas", 1)
        assert(type(node) == "userdata", file)
        for _, c in ipairs(cases) do
          local got = tostring(loadstring("return " .. c[1])())
          assert(got == c[2], file .. ": " .. c[1] .. " gave " .. got)
        end
      end
    end
  )lua";
  // A failed assert raises a Lua error, whose message names the file, the expression and the value
  // it gave; an empty string means that every row matched.
  EXPECT_EQ(run(code), "");
}

// Leaves out the scale in the first create, which is allowed. A refused setAnimation must not
// disturb the current animation, so "anim0" is still playing after "missing" is turned down. The
// plain class must not expose setAnimation at all.
TEST_F(lua_skeletonTest, AnimationNode) {
  EXPECT_EQ(run(R"lua(
    local node = sk.SkeletonAnimation:create("res/hero.skel", "res/hero.atlas")
    assert(node:getCurrentAnimation() == nil)
    assert(node:setAnimation("anim0", true) == true)
    assert(node:setAnimation("missing", false) == false)
    assert(node:getCurrentAnimation() == "anim0")
    node:update(0.5)
    local plain = sk.SkeletonRenderer:create("res/hero.skel", "res/hero.atlas", 0.5)
    assert(plain.setAnimation == nil)
  )lua"),
            "");
}

// Scripts get nil for a failed load, unlike C++ callers of createWithFile, who get a node without
// a skeleton.
TEST_F(lua_skeletonTest, FailedLoadsGiveNil) {
  sktest::LogCapture log;
  EXPECT_EQ(run(R"lua(
    assert(sk.SkeletonRenderer:create("res/missing.skel", "res/hero.atlas", 1) == nil)
    assert(sk.SkeletonRenderer:create("res/hero.skel", "res/missing.atlas", 1) == nil)
    assert(sk.SkeletonAnimation:create("res/hero.bin", "res/hero.atlas") == nil)
    assert(sk.SkeletonAnimation:create(nil, "res/hero.atlas") == nil)
  )lua"),
            "");
  // Four calls give five lines: two for the missing skeleton, two for the missing atlas, one for
  // the unknown extension and none for the nil name. Paths appear as the script wrote them, not as
  // resolved through the search path.
  EXPECT_EQ(log.lines, (std::vector<std::string>{
                           "Unable to read skeleton file: res/missing.skel",
                           "Skeleton could not be loaded from file: res/missing.skel",
                           "Error reading atlas file: res/missing.atlas",
                           "Skeleton could not be loaded from file: res/hero.skel",
                           "Skeleton could not be loaded from file: res/hero.bin",
                       }));
}

// Argument numbers count the receiver. With the colon call the class itself is argument 1, so the
// scale is argument 4, and an extra value after it is argument 5, where nothing is expected. The
// last case passes a real SkeletonRenderer node to a SkeletonAnimation method: being a userdata is
// not enough, the class must match too.
TEST_F(lua_skeletonTest, MisuseRaisesArgumentErrors) {
  struct Case {
    const char* code;
    const char* error;
  } cases[] = {
      {"sk.SkeletonRenderer.create({}, 'a.skel', 'a.atlas')",
       "error in function 'create'.\n     argument #1 is 'table'; 'sk.SkeletonRenderer' expected."},
      {"sk.SkeletonRenderer:create('a.skel', 'a.atlas', 'big')",
       "error in function 'create'.\n     argument #4 is 'string'; 'number' expected."},
      {"sk.SkeletonRenderer:create('a.skel', 'a.atlas', 1, 2)",
       "error in function 'create'.\n     argument #5 is 'number'; '[no object]' expected."},
      {"sk.SkeletonRenderer.getBoneCount({})",
       "error in function 'getBoneCount'.\n     argument #1 is 'table'; 'sk.SkeletonRenderer' "
       "expected."},
      {"local n = sk.SkeletonRenderer:create('res/hero.skel', 'res/hero.atlas') "
       "sk.SkeletonAnimation.setAnimation(n, 'anim0')",
       "error in function 'setAnimation'.\n     argument #1 is 'userdata'; 'sk.SkeletonAnimation' "
       "expected."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    std::string err = run(c.code);
    // Searches within the message, so any text around the expected part does not matter.
    EXPECT_NE(err.find(c.error), std::string::npos) << err;
  }
}

}  // namespace
