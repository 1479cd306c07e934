// The script engine: one per process, owning the single LuaStack; and the engine manager that
// the application installs it with.
#pragma once

#include <memory>

#include "engine/LuaStack.h"

namespace cocos2d {

class LuaEngine {
 public:
  // Creates the engine and its script state on first use.
  static LuaEngine* getInstance();
  // Closes the script state (the host does this before exit so leak checks see no false leaks).
  static void destroyInstance();

  LuaStack* getLuaStack() { return stack_.get(); }
  int executeScriptFile(const char* filename) { return stack_->executeScriptFile(filename); }
  int executeString(const char* codes) { return stack_->executeString(codes); }

 private:
  LuaEngine();
  std::unique_ptr<LuaStack> stack_;
};

class ScriptEngineManager {
 public:
  static ScriptEngineManager* getInstance();
  void setScriptEngine(LuaEngine* engine) { engine_ = engine; }
  LuaEngine* getScriptEngine() const { return engine_; }

 private:
  LuaEngine* engine_ = nullptr;
};

}  // namespace cocos2d
