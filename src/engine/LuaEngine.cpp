// One script engine for the process; destroyInstance exists only so the host can close the state.
#include "engine/LuaEngine.h"

namespace cocos2d {

namespace {
std::unique_ptr<LuaEngine>& slot() {
  static std::unique_ptr<LuaEngine> engine;
  return engine;
}
}  // namespace

LuaEngine::LuaEngine() : stack_(LuaStack::create()) {}

LuaEngine* LuaEngine::getInstance() {
  if (!slot()) slot().reset(new LuaEngine());
  return slot().get();
}

void LuaEngine::destroyInstance() {
  if (ScriptEngineManager::getInstance()->getScriptEngine() == slot().get())
    ScriptEngineManager::getInstance()->setScriptEngine(nullptr);
  slot().reset();
}

ScriptEngineManager* ScriptEngineManager::getInstance() {
  static ScriptEngineManager m;
  return &m;
}

}  // namespace cocos2d
