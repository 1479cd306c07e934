// A simulated device with a key window whose root view stands for the game view, and a real
// LuaJIT state with "SystemUtil" registered as start-up does; and the native side's fixture on it.
#pragma once

#include <lua.hpp>

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "account/DeviceFixture.h"
#include "engine/Director.h"
#include "engine/tolua.h"
#include "platform/UIKit.h"
#include "platform/Value.h"
#include "shell/keychain/Keychain.h"
#include "shell/systemutil/SystemUtilIOSImp.h"
#include "shell/systemutil/lua_util_extends.h"
#include "support/LuaChunk.h"

namespace systemutiltest {

class SystemUtilFixture : public devicetest::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    cocos2d::Director::getInstance()->getEventDispatcher()->removeAllEventListeners();
    platform::UIApplication::sharedApplication().reset();
    window = std::make_shared<platform::UIWindow>(platform::UIScreen::mainScreen().bounds());
    root = std::make_shared<platform::UIViewController>();
    root->setView(std::make_shared<platform::UIView>(platform::UIScreen::mainScreen().bounds()));
    window->setRootViewController(root);
    window->makeKeyAndVisible();

    L = luaL_newstate();
    luaL_openlibs(L);
    tolua_open(L);
    tolua_usertype(L, "cc.Ref");
    tolua_util_reg_function(L);
    ASSERT_EQ(testsupport::openLuaPrelude(L), "");
  }

  void TearDown() override {
    auto& imp = SystemUtilIOSImp::sharedInstance();
    imp.removeWebView();
    if (imp.moviePlayer()) imp.moviePlayer()->stop();
    imp.setMoviePlayer(nullptr);
    lua_close(L);
    cocos2d::Director::getInstance()->getEventDispatcher()->removeAllEventListeners();
    platform::UIApplication::sharedApplication().reset();
    DeviceTest::TearDown();
  }

  // Runs a chunk; "" on success, else the error text.
  std::string run(const std::string& code) { return testsupport::runLua(L, code); }
  // Runs table-driven cases written with the prelude's eq/raises and reports every failure.
  void check(const std::string& code) { EXPECT_EQ(run(code), ""); }

  std::shared_ptr<platform::UIView> gameView() const { return root->view(); }

  lua_State* L = nullptr;
  std::shared_ptr<platform::UIWindow> window;
  std::shared_ptr<platform::UIViewController> root;
};

// What getUUID gives on the native tests' device (the MD5 of its vendor identifier); no log line
// may hold it.
inline constexpr char kVendorDigest[] = "71EA66B53EF4D54988460C5F2C32D23E";

// The native side's tests, with the keychain store that getUUID keeps the identifier in.
class SystemUtilNativeTest : public SystemUtilFixture {
 protected:
  void SetUp() override {
    SystemUtilFixture::SetUp();
    forbidInLogs(kVendorDigest);
  }
  static std::optional<platform::Value> stored() { return Keychain::load("velmora"); }
  static platform::Value dictionary(
      std::initializer_list<std::pair<const char*, const char*>> entries) {
    platform::Value d = platform::Value::Dictionary{};
    for (const auto& [k, v] : entries) d.set(k, v);
    return d;
  }
};

}  // namespace systemutiltest
