// Start-up order matters: every script module is registered and the script key set before the
// entry script runs, because the scripts look for all of them at load time.
#include "shell/AppDelegate.h"

#include <string>

#include "engine/Director.h"
#include "engine/GLView.h"
#include "engine/LuaEngine.h"
#include "engine/SimpleAudioEngine.h"
#include "engine/ZipUtils.h"
#include "engine/lua_modules.h"
#include "engine/network/lua_network.h"
#include "platform/Settings.h"
#include "schema/lschema.h"
#include "shell/StartupTrace.h"
#include "shell/md5/lua_md5.h"
#include "shell/sdkutil/lua_sdk_util.h"
#include "shell/systemutil/lua_util_extends.h"
#include "skeleton/lua_skeleton.h"

extern "C" int luaopen_lpeg(lua_State* L);

namespace {

constexpr platform::SettingKey kTextureKeys[] = {"texture.key0", "texture.key1", "texture.key2",
                                                 "texture.key3"};

uint32_t textureKeyPart(int index) {
  return static_cast<uint32_t>(platform::Settings::shared().whole(kTextureKeys[index]));
}

}  // namespace

AppDelegate::~AppDelegate() {
  CocosDenshion::SimpleAudioEngine::end();
}

void AppDelegate::initGLContextAttrs() {
  cocos2d::GLContextAttrs attrs;
  attrs.redBits = 8;
  attrs.greenBits = 8;
  attrs.blueBits = 8;
  attrs.alphaBits = 8;
  attrs.depthBits = 24;
  attrs.stencilBits = 8;
  cocos2d::GLView::setGLContextAttrs(attrs);
}

bool AppDelegate::applicationDidFinishLaunching() {
  auto& settings = platform::Settings::shared();

  // 1. Compressed-texture key, part 0 first.
  for (int i = 0; i < 4; ++i) cocos2d::ZipUtils::setPvrEncryptionKeyPart(i, textureKeyPart(i));

  // 2. Frame interval.
  cocos2d::Director::getInstance()->setAnimationInterval(
      settings.number("director.animationInterval"));

  // 3. The script engine and its single state.
  cocos2d::LuaEngine* engine = cocos2d::LuaEngine::getInstance();
  cocos2d::ScriptEngineManager::getInstance()->setScriptEngine(engine);
  cocos2d::LuaStack* stack = engine->getLuaStack();
  lua_State* L = stack->getLuaState();
  startupTrace("script-engine");

  // 4. Engine modules, then the system's own.
  register_cocosdenshion_module(L);
  register_network_module(L);
  register_cocosbuilder_module(L);
  register_cocostudio_module(L);
  register_ui_moudle(L);
  register_extension_module(L);
  register_skeleton_module(L);
  register_cocos3d_module(L);
  register_audioengine_module(L);
  register_md5(L);
  tolua_util_reg_function(L);
  tolua_sdk_util_reg_function(L);
  startupTrace("modules-registered");

  // 5. Script key and sign.
  std::string key = settings.get("script.key");
  std::string sign = settings.get("script.sign");
  stack->setXXTEAKeyAndSign(key.data(), static_cast<int>(key.size()), sign.data(),
                            static_cast<int>(sign.size()));

  // 6. LPeg as the global "lpeg".
  lua_pushcfunction(L, luaopen_lpeg);
  lua_call(L, 0, 0);
  lua_settop(L, 0);

  // 7. "schema.core".
  luaopen_schema_core(L);
  lua_settop(L, 0);

  // 8. The entry script; its result is not examined.
  startupTrace("entry-script");
  engine->executeScriptFile(settings.get("script.entry").c_str());
  return true;
}

void AppDelegate::applicationDidEnterBackground() {
  cocos2d::Director::getInstance()->stopAnimation();
  startupTrace("stopAnimation");
  CocosDenshion::SimpleAudioEngine::getInstance()->pauseBackgroundMusic();
  startupTrace("pauseBackgroundMusic");
}

void AppDelegate::applicationWillEnterForeground() {
  cocos2d::Director::getInstance()->startAnimation();
  startupTrace("startAnimation");
  CocosDenshion::SimpleAudioEngine::getInstance()->resumeBackgroundMusic();
  startupTrace("resumeBackgroundMusic");
}
