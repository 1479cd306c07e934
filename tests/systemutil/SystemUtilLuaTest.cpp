// "SystemUtil" as scripts see it: registration, argument tests, results.
#include <string>
#include <vector>

#include "SystemUtilFixture.h"

namespace {

using systemutiltest::SystemUtilTest;

// Calls the registered SystemUtil table from Lua, so a call meets the binding's argument tests
// before any native code. Each test hands one chunk to check, which runs it in the fixture's new
// Lua state and fails with the collected error text. Success and failure are told apart by eq and
// raises, while count tells a call that returns no value from one that returns nil. This constant
// is a chunk prefix: it sets the global names for the script appended to it, and must list the
// full set of functions.
const char kFunctionNames[] = R"lua(
  names = {"playVideo", "resumeVideo", "pauseVideo", "stopVideo", "getResolution", "getISPID",
    "getNetWokType", "getVisibleViewW", "getVisibleViewH", "getUUID", "getDeviceName",
    "getPhoneNum", "getVersion", "lodeWebView", "removeWebView", "showToast", "rateApp",
    "sampleShare", "openUrl", "getPicturePath", "setNotificationWithTime", "initNotification",
    "getTimeInMillis", "getTimesMiddleInMillis", "cleanNotificationInfo", "cancelNotifiByID",
    "downloadApp", "exitGame", "restartGame", "onHome", "cleanPreferencesXML"}
)lua";

// The count and the list guard different changes: an added function breaks the count of 31, a
// renamed or missing one fails under its own name. Since pairs visits the table's own keys and not
// those reached through the metatable, functions inherited from cc.Ref are not counted. A new
// binding needs both the list and the number changed.
TEST_F(SystemUtilTest, ClassTableDerivesFromRefWithTheThirtyOneFunctions) {
  check(std::string(kFunctionNames) + R"lua(
    local reg = debug.getregistry()
    eq("class table", SystemUtil, reg["SystemUtil"])
    eq("base", getmetatable(SystemUtil), reg["cc.Ref"])
    local n = 0
    for k, v in pairs(SystemUtil) do if type(v) == "function" then n = n + 1 end end
    eq("function count", n, 31)
    for _, name in ipairs(names) do eq(name, type(SystemUtil[name]), "function") end
  )lua");
}

// A colon call passes the class table as argument 1, while U.getUUID(true) puts the boolean there
// and is refused. An explicit nil counts as a present boolean, but leaving the argument out raises
// an error.
TEST_F(SystemUtilTest, ArgumentTests) {
  // Lua's own conversions hold for text and numbers: 1 passes as a string and "10" as a number,
  // but "ten" does not. The values 1e300 and 0/0 have no integer counterpart, and their cases ask
  // just that the call returns without a result.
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
    eq("getUUID false", U:getUUID(false), id)
    eq("getUUID nil", U:getUUID(nil), id)
    eq("getUUID extra ignored", U:getUUID(true, "more"), id)
    eq("one result", count(U:getUUID(true)), 1)

    -- setNotificationWithTime: five strings, a number, a boolean.
    local function notify(...) return U:setNotificationWithTime(...) end
    eq("notify ok", count(notify("a", "b", "c", "d", "e", 10, true)), 0)
    eq("notify nil strings, numeric text", count(notify(nil, nil, 1, "d", "e", "10", false)), 0)
    eq("notify huge number", count(notify("a", "b", "c", "d", "e", 1e300, nil)), 0)
    raises("notify missing boolean", E, function() return notify("a", "b", "c", "d", "e", 10) end)
    raises("notify boolean as text", E, notify, "a", "b", "c", "d", "e", 10, "true")
    raises("notify text as number", E, notify, "a", "b", "c", "d", "e", "ten", true)
    raises("notify table as string", E, notify, "a", {}, "c", "d", "e", 10, true)
    raises("notify dot", E, function() return U.setNotificationWithTime("a", "b", "c", "d", "e", 1, true) end)

    -- initNotification: one present boolean.
    eq("init true", count(U:initNotification(true)), 0)
    eq("init nil", count(U:initNotification(nil)), 0)
    raises("init missing", E, function() return U:initNotification() end)
    raises("init number", E, function() return U:initNotification(1) end)
    raises("init dot", E, function() return U.initNotification(true) end)

    -- Functions without arguments test nothing.
    eq("getResolution dot", type(U.getResolution()), "string")
    eq("getResolution colon", U:getResolution(), U.getResolution())
    eq("pauseVideo dot", count(U.pauseVideo()), 0)

    -- The other functions with arguments.
    raises("cancelNotifiByID text", E, function() return U:cancelNotifiByID("x") end)
    eq("cancelNotifiByID nan", count(U:cancelNotifiByID(0/0)), 0)
    raises("showToast missing boolean", E, function() return U:showToast("hi") end)
    raises("lodeWebView missing height", E, function() return U:lodeWebView("", 1, 2, 3) end)
    raises("rateApp table", E, function() return U:rateApp("a", "b", {}) end)
    eq("openUrl nil", count(U:openUrl(nil)), 0)
    eq("cleanPreferencesXML number", count(U:cleanPreferencesXML(5)), 0)
  )lua");
}

// The first three functions return one empty string, whereas those in the list return no value at
// all, hence the test by count. Calls are wrapped in functions so that count receives their raw
// results, and the index in the label tells which entry failed. That later entries still run also
// shows that exitGame and restartGame come back to the script.
TEST_F(SystemUtilTest, FunctionsWithoutEffectGiveNothingOrEmptyText) {
  check(R"lua(
    local U = SystemUtil
    eq("getPhoneNum", U:getPhoneNum(), "")
    eq("getTimeInMillis", U:getTimeInMillis(), "")
    eq("getTimesMiddleInMillis", U:getTimesMiddleInMillis(), "")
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
    for i, f in ipairs(none) do eq("no value " .. i, count(f()), 0) end
  )lua");
}

TEST_F(SystemUtilTest, ScreenAndDeviceValues) {
  // Points times scale agree with the display mode here: 320 x 2 = 640 and 568 x 2 = 1136.
  // Changing one side of the profile alone would make the two sources differ.
  profile(R"({"machine": "iPhone5,2", "systemVersion": "8.4",
              "screen": {"width": 320, "height": 568, "scale": 2,
                         "modeWidth": 640, "modeHeight": 1136},
              "carrier": {"name": "中国移动"}})");
  // The network type and the identifier are not set by this profile, so their expected values rest
  // on the fixture's defaults.
  check(R"lua(
    local U = SystemUtil
    eq("width", U:getVisibleViewW(), 640)
    eq("height", U:getVisibleViewH(), 1136)
    eq("resolution", U:getResolution(), "640*1136")
    eq("device name", U:getDeviceName(), "iPhone 5")
    eq("version", U:getVersion(), "8.4")
    eq("carrier", U:getISPID(), "中国移动")
    eq("network", U:getNetWokType(), 1)
    eq("uuid", U:getUUID(true), "71EA66B53EF4D54988460C5F2C32D23E")
  )lua");
}

// A string argument reaches the native side as a C string: nil as "", a number as its text, and
// nothing from a NUL on.
TEST_F(SystemUtilTest, StringArgumentEndsAtANul) {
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
