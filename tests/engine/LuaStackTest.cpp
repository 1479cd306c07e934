// The script loader: search paths, ".lua" before ".luac", encrypted chunks, and the engine's
// event and scheduler bindings.
#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>

#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/LuaEngine.h"
#include "engine/xxtea.h"
#include "platform/Log.h"
#include "support/TestSupport.h"

using testsupport::writeFile;

namespace {
// Runs fn on a new thread with the given stack size and waits for it. pthread_create takes a plain
// function pointer, so the lambda captures nothing and gets the address of fn through the void
// pointer. The join must come before the return, since fn and whatever it captured by reference
// live on the waiting thread's stack. A failed ASSERT_EQ leaves only this function; the calling
// test carries on.
void runOnStack(size_t bytes, std::function<void()> fn) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, bytes);
  pthread_t t;
  auto body = [](void* p) -> void* {
    (*static_cast<std::function<void()>*>(p))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&t, &attr, body, &fn), 0);
  pthread_join(t, nullptr);
  pthread_attr_destroy(&attr);
}
}  // namespace

class LuaStackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cocos2d::FileUtils::getInstance()->setSearchPaths({dir.path().string()});
    cocos2d::Director::getInstance()->reset();
    // TearDown destroys the engine, so the stack and Lua state are fetched anew for each test and
    // must not be kept beyond it.
    stack = cocos2d::LuaEngine::getInstance()->getLuaStack();
    L = stack->getLuaState();
    platform::setLogSink([this](std::string_view l) { logs.emplace_back(l); });
  }
  void TearDown() override {
    // The sink captures this and writes to logs, so it is removed first, before the engine goes
    // and the fixture dies.
    platform::setLogSink(nullptr);
    cocos2d::LuaEngine::destroyInstance();
    cocos2d::Director::getInstance()->reset();
  }
  std::string global(const char* name) {
    lua_getglobal(L, name);
    std::string v = lua_isstring(L, -1) ? lua_tostring(L, -1) : "<none>";
    lua_pop(L, 1);
    return v;
  }
  std::string encrypted(const std::string& code) {
    // The sign stays in clear text ahead of the ciphertext. Key and sign must match those the
    // tests pass to setXXTEAKeyAndSign, or the chunks won't load.
    return "QN" + cocos2d::xxteaEncrypt(code, "RBmistval");
  }
  testsupport::TempDir dir;
  cocos2d::LuaStack* stack = nullptr;
  lua_State* L = nullptr;
  std::vector<std::string> logs;
};

TEST_F(LuaStackTest, ExecuteScriptFileTriesLuaThenLuac) {
  writeFile(dir / "src/only.luac", "result = 'luac'");
  EXPECT_EQ(stack->executeScriptFile("src/only.lua"), 0);
  EXPECT_EQ(global("result"), "luac");
  // Both files set the same global to different values, so result tells which one ran. It still
  // holds 'luac' from the step above, so reading 'lua' also proves that a new script was executed.
  writeFile(dir / "src/both.lua", "result = 'lua'");
  writeFile(dir / "src/both.luac", "result = 'luac'");
  EXPECT_EQ(stack->executeScriptFile("src/both.lua"), 0);
  EXPECT_EQ(global("result"), "lua");
  EXPECT_NE(stack->executeScriptFile("src/missing.lua"), 0);
}

TEST_F(LuaStackTest, RequireSearchesTheSearchPaths) {
  writeFile(dir / "game/util.lua", "return { name = 'util' }");
  writeFile(dir / "game/compiled.luac", encrypted("return { name = 'compiled' }"));
  stack->setXXTEAKeyAndSign("RBmistval", 9, "QN", 2);
  // Dots in a module name stand for directories: 'game.util' is found as game/util.lua under the
  // temp directory. 'game.compiled' exists only as an encrypted .luac, so this one chunk covers
  // the fallback and decryption inside require, and needs the key set beforehand.
  EXPECT_EQ(
      stack->executeString("r1 = require('game.util').name; r2 = require('game.compiled').name"),
      0);
  EXPECT_EQ(global("r1"), "util");
  EXPECT_EQ(global("r2"), "compiled");
}

TEST_F(LuaStackTest, EncryptedAndPlainChunksWithTheKeySet) {
  stack->setXXTEAKeyAndSign("RBmistval", 9, "QN", 2);
  writeFile(dir / "enc.lua", encrypted("result = 'decrypted'"));
  EXPECT_EQ(stack->executeScriptFile("enc.lua"), 0);
  EXPECT_EQ(global("result"), "decrypted");
  // The key is still set here, so a file that doesn't start with the sign must run as plain
  // source.
  writeFile(dir / "plain.lua", "result = 'plain'");
  EXPECT_EQ(stack->executeScriptFile("plain.lua"), 0);
  EXPECT_EQ(global("result"), "plain");
  // A chunk with the sign but broken ciphertext is an error, not a crash.
  writeFile(dir / "broken.lua", "QNxyz");
  EXPECT_NE(stack->executeScriptFile("broken.lua"), 0);
  // Without a key the sign means nothing and the bytes are compiled as they are.
  stack->cleanupXXTEAKeyAndSign();
  EXPECT_NE(stack->executeScriptFile("enc.lua"), 0);
}

TEST_F(LuaStackTest, ScriptErrorsAreLoggedNotFatal) {
  EXPECT_NE(stack->executeString("error('boom')"), 0);
  // This has to stop the test when logs is empty, because back() on an empty vector is undefined.
  ASSERT_FALSE(logs.empty());
  EXPECT_NE(logs.back().find("boom"), std::string::npos);
}

TEST_F(LuaStackTest, CustomEventListenersFromScripts) {
  // listener is left global so that the later chunk can pass it to removeEventListener; the local
  // d ends with this chunk and is looked up again there.
  ASSERT_EQ(stack->executeString(R"(
    seen = ''
    local d = cc.Director:getInstance():getEventDispatcher()
    listener = d:addCustomEventListener('ping', function(e) seen = seen .. e:getEventName() .. ';' end)
  )"),
            0);
  auto* dispatcher = cocos2d::Director::getInstance()->getEventDispatcher();
  dispatcher->dispatchCustomEvent("ping");
  dispatcher->dispatchCustomEvent("other");
  EXPECT_EQ(global("seen"), "ping;");
  ASSERT_EQ(stack->executeString(
                "cc.Director:getInstance():getEventDispatcher():removeEventListener(listener)"),
            0);
  // Were the listener still attached, seen would now read "ping;ping;".
  dispatcher->dispatchCustomEvent("ping");
  EXPECT_EQ(global("seen"), "ping;");
  EXPECT_EQ(dispatcher->listenerCount("ping"), 0u);
}

TEST_F(LuaStackTest, ListenerDispatchingItsOwnEventEndsInAScriptError) {
  // Each level costs native stack: run on a 2 MB stack, as a secondary thread would have.
  int status = -1;
  // status starts at -1, so the check below fails if the thread never ran the script. The Lua
  // state is used from two threads, but never at once, as runOnStack joins before the globals are
  // read.
  runOnStack(2 << 20, [&] {
    status = stack->executeString(R"(
      depth = 0
      local d = cc.Director:getInstance():getEventDispatcher()
      d:addCustomEventListener('again', function()
        depth = depth + 1
        d:dispatchCustomEvent('again')
      end)
      d:dispatchCustomEvent('again')
      after = 'still running'
    )");
  });
  EXPECT_EQ(status, 0);
  // The callback counts before it dispatches again, and the refused dispatch runs no callback.
  // With a limit of 3, depth would go 1, 2, 3 and the fourth dispatch would fail, leaving 3.
  EXPECT_EQ(global("depth"), std::to_string(cocos2d::EventDispatcher::kMaxDispatchDepth));
  // The error stays within the nested dispatch: the outer script goes on to its last line, which
  // is why status is 0 as well.
  EXPECT_EQ(global("after"), "still running");
  ASSERT_FALSE(logs.empty());
  EXPECT_NE(logs.back().find("nested too deeply"), std::string::npos) << logs.back();
  // The limit is on nesting, not on the number of dispatches.
  for (int i = 0; i < 2 * cocos2d::EventDispatcher::kMaxDispatchDepth; ++i)
    EXPECT_TRUE(cocos2d::Director::getInstance()->getEventDispatcher()->dispatchCustomEvent("x"));
}

TEST_F(LuaStackTest, ScheduledScriptFunctions) {
  ASSERT_EQ(stack->executeString(R"(
    ticks = 0
    local s = cc.Director:getInstance():getScheduler()
    id = s:scheduleScriptFunc(function(dt) ticks = ticks + 1 end, 0, false)
  )"),
            0);
  auto* d = cocos2d::Director::getInstance();
  // With an interval of 0 the function is expected to run once per mainLoop call, so two calls
  // give ticks == 2.
  d->mainLoop();
  d->mainLoop();
  ASSERT_EQ(
      stack->executeString("tickText = tostring(ticks); "
                           "cc.Director:getInstance():getScheduler():unscheduleScriptEntry(id)"),
      0);
  // This extra pass would raise ticks to 3 if the entry were still scheduled. The Lua assert below
  // would then raise an error and make executeString return nonzero.
  d->mainLoop();
  EXPECT_EQ(global("tickText"), "2");
  EXPECT_EQ(stack->executeString("assert(ticks == 2)"), 0);
}
