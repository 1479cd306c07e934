// "SystemUtil" as scripts see it: registration, argument tests, results.
#include <string>
#include <vector>

#include "SystemUtilFixture.h"

namespace {

using systemutiltest::SystemUtilFixture;

class lua_util_extendsTest : public SystemUtilFixture {};

const char kFunctionNames[] = R"lua(
  names = {"playVideo", "resumeVideo", "pauseVideo", "stopVideo", "getResolution", "getISPID",
    "getNetWokType", "getVisibleViewW", "getVisibleViewH", "getUUID", "getDeviceName",
    "getPhoneNum", "getVersion", "lodeWebView", "removeWebView", "showToast", "rateApp",
    "sampleShare", "openUrl", "getPicturePath", "setNotificationWithTime", "initNotification",
    "getTimeInMillis", "getTimesMiddleInMillis", "cleanNotificationInfo", "cancelNotifiByID",
    "downloadApp", "exitGame", "restartGame", "onHome", "cleanPreferencesXML"}
)lua";

TEST_F(lua_util_extendsTest, ClassTableDerivesFromRefWithTheThirtyOneFunctions) {
  check(std::string(kFunctionNames) + R"lua(
    local reg = debug.getregistry()
    eq{got = SystemUtil, want = reg["SystemUtil"], what = "class table"}
    eq{got = getmetatable(SystemUtil), want = reg["cc.Ref"], what = "base"}
    local n = 0
    for k, v in pairs(SystemUtil) do if type(v) == "function" then n = n + 1 end end
    eq{got = n, want = 31, what = "function count"}
    for _, name in ipairs(names) do eq{got = type(SystemUtil[name]), want = "function",
                                       what = name} end
  )lua");
}

TEST_F(lua_util_extendsTest, ArgumentTests) {
  check(R"lua(
    local E = "error in function 'SystemUtil'."
    local U = SystemUtil
    -- getUUID: the class table, then a present boolean (nil passes).
    raises("getUUID dot", E, function() return U.getUUID(true) end)
    raises("getUUID no argument", E, function() return U:getUUID() end)
    raises("getUUID string", E, function() return U:getUUID("yes") end)
    raises("getUUID other table", E, function() return U.getUUID({}, true) end)
    raises("argument noted", "argument #1 is 'boolean'; 'SystemUtil' expected",
           function() return U.getUUID(true) end)
    local id = U:getUUID(true)
    eq{got = U:getUUID(false), want = id, what = "getUUID false"}
    eq{got = U:getUUID(nil), want = id, what = "getUUID nil"}
    eq{got = U:getUUID(true, "more"), want = id, what = "getUUID extra ignored"}
    eq{got = count(U:getUUID(true)), want = 1, what = "one result"}

    -- setNotificationWithTime: five strings, a number, a boolean.
    local function notify(...) return U:setNotificationWithTime(...) end
    eq{got = count(notify("a", "b", "c", "d", "e", 10, true)), want = 0, what = "notify ok"}
    eq{got = count(notify(nil, nil, 1, "d", "e", "10", false)), want = 0,
       what = "notify nil strings, numeric text"}
    eq{got = count(notify("a", "b", "c", "d", "e", 1e300, nil)), want = 0,
       what = "notify huge number"}
    raises("notify missing boolean", E, function() return notify("a", "b", "c", "d", "e", 10) end)
    raises("notify boolean as text", E, notify, "a", "b", "c", "d", "e", 10, "true")
    raises("notify text as number", E, notify, "a", "b", "c", "d", "e", "ten", true)
    raises("notify table as string", E, notify, "a", {}, "c", "d", "e", 10, true)
    raises("notify dot", E, function() return U.setNotificationWithTime("a", "b", "c", "d", "e", 1, true) end)

    -- initNotification: one present boolean.
    eq{got = count(U:initNotification(true)), want = 0, what = "init true"}
    eq{got = count(U:initNotification(nil)), want = 0, what = "init nil"}
    raises("init missing", E, function() return U:initNotification() end)
    raises("init number", E, function() return U:initNotification(1) end)
    raises("init dot", E, function() return U.initNotification(true) end)

    -- Functions without arguments test nothing.
    eq{got = type(U.getResolution()), want = "string", what = "getResolution dot"}
    eq{got = U:getResolution(), want = U.getResolution(), what = "getResolution colon"}
    eq{got = count(U.pauseVideo()), want = 0, what = "pauseVideo dot"}

    -- The other functions with arguments.
    raises("cancelNotifiByID text", E, function() return U:cancelNotifiByID("x") end)
    eq{got = count(U:cancelNotifiByID(0/0)), want = 0, what = "cancelNotifiByID nan"}
    raises("showToast missing boolean", E, function() return U:showToast("hi") end)
    raises("lodeWebView missing height", E, function() return U:lodeWebView("", 1, 2, 3) end)
    raises("rateApp table", E, function() return U:rateApp("a", "b", {}) end)
    eq{got = count(U:openUrl(nil)), want = 0, what = "openUrl nil"}
    eq{got = count(U:cleanPreferencesXML(5)), want = 0, what = "cleanPreferencesXML number"}
  )lua");
}

TEST_F(lua_util_extendsTest, FunctionsWithoutEffectGiveNothingOrEmptyText) {
  check(R"lua(
    local U = SystemUtil
    eq{got = U:getPhoneNum(), want = "", what = "getPhoneNum"}
    eq{got = U:getTimeInMillis(), want = "", what = "getTimeInMillis"}
    eq{got = U:getTimesMiddleInMillis(), want = "", what = "getTimesMiddleInMillis"}
    local none = {
      function() return U:showToast("t", true) end,
      function() return U:rateApp("a", "b", "c") end,
      function() return U:sampleShare("a", "b", "c") end,
      function() return U:cleanNotificationInfo() end,
      function() return U:cancelNotifiByID(3) end,
      function() return U:downloadApp("a", "b", "c") end,
      function() return U:exitGame() end,
      function() return U:restartGame() end,
      function() return U:onHome() end,
      function() return U:cleanPreferencesXML("x") end,
      function() return U:removeWebView() end,
    }
    for i, f in ipairs(none) do eq{got = count(f()), want = 0, what = "no value " .. i} end
  )lua");
}

TEST_F(lua_util_extendsTest, ScreenAndDeviceValues) {
  profile(R"({"machine": "iPhone5,2", "systemVersion": "8.4",
              "screen": {"width": 320, "height": 568, "scale": 2,
                         "modeWidth": 640, "modeHeight": 1136},
              "carrier": {"name": "中国移动"}})");
  check(R"lua(
    local U = SystemUtil
    eq{got = U:getVisibleViewW(), want = 640, what = "width"}
    eq{got = U:getVisibleViewH(), want = 1136, what = "height"}
    eq{got = U:getResolution(), want = "640*1136", what = "resolution"}
    eq{got = U:getDeviceName(), want = "iPhone 5", what = "device name"}
    eq{got = U:getVersion(), want = "8.4", what = "version"}
    eq{got = U:getISPID(), want = "中国移动", what = "carrier"}
    eq{got = U:getNetWokType(), want = 1, what = "network"}
    eq{got = U:getUUID(true), want = "71EA66B53EF4D54988460C5F2C32D23E", what = "uuid"}
  )lua");
}

// A string argument reaches the native side as a C string: nil as "", a number as its text, and
// nothing from a NUL on.
TEST_F(lua_util_extendsTest, StringArgumentEndsAtANul) {
  struct Case {
    const char* call;
    std::vector<std::string> opened;  // the URLs the call opened
  } cases[] = {
      {"SystemUtil:openUrl(nil)", {}},
      {"SystemUtil:openUrl(12)", {"12"}},
      {"SystemUtil:openUrl(1.5)", {"1.5"}},
      {R"(SystemUtil:openUrl('a\0b'))", {"a"}},
  };
  auto& app = platform::UIApplication::sharedApplication();
  for (const auto& c : cases) {
    app.clearOpenedURLs();
    EXPECT_EQ(run(c.call), "") << c.call;
    EXPECT_EQ(app.openedURLs(), c.opened) << c.call;
  }
}

}  // namespace
